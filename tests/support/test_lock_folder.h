// Every test of a binary that links the test support runs with VOK_LOCK_FOLDER naming a
// fresh folder of its own, removed when the test ends: the vok processes it starts (and
// the program's code in the test process) make their UUCP lock files there, so a vok the
// test kills leaves none in the machine's /var/lock. A test that shows the real
// neighbours honouring vok's lock gives its vok an empty VOK_LOCK_FOLDER (/var/lock
// then) and removes the lock files itself.
#pragma once

#include <string>

// The lock folder of the test now running (/var/lock outside a test).
std::string test_lock_folder();
