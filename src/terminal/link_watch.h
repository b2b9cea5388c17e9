// Watching the link for a device that goes away and comes back: a USB adapter pulled
// out and plugged in again, a serial server stopped and started again.
#pragma once

// Once per pass of a main loop; never blocks. When the device is gone (and all it sent
// has been shown) it releases the device and shows the lost line once; while the link
// is down it tries to open the same device again about once a second, and when that
// works the EVM receives CR, as at every opening, and the back line is shown.
void link_watch();

// For a byte that the link drops because its device is gone: rings the bell, at most
// once per pass, once the user has been told that the link is lost.
void link_watch_dropped_send();

// Forgets a loss: the link has just been opened or closed.
void link_watch_reset();
