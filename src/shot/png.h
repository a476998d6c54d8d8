// Writes the page being drawn as a PNG file.
#pragma once

#include <cstdint>
#include <string>

int32_t writePng(const std::string& fileName); // 0 written, -1 failed
