// Watching the link for a device that goes away and comes back: a USB adapter pulled
// out and plugged in again, a serial server stopped and started again. The link keeps
// the state; the watch decides, once per pass, what to do about it.
#pragma once

// Once per pass of a main loop; never blocks. When the device is gone (and all it sent
// has been shown) it puts the link down and shows the lost line once; while the link is
// down it tries to open the same device again about once a second, and when that works
// the EVM receives CR, as at every opening, and the back line is shown.
void link_watch();
