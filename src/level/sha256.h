// SHA-256 of a block of bytes: how a run names the level it was played on.
#ifndef ROLLAWAY_SHA256_H
#define ROLLAWAY_SHA256_H

#include <cstddef>
#include <string>

void sha256(const void* data, size_t size, unsigned char out[32]);
// The same as 64 lowercase hexadecimal digits.
std::string sha256Hex(const void* data, size_t size);

#endif
