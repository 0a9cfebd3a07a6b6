#pragma once

#include <cstdint>
#include <string>

// Asks for one key combination (byte 0 the shift state, byte 1 the virtual
// key; 0 for none). True on OK with the new key.
bool ShowHotKeyDialog(int32_t& key, const std::string& title);
