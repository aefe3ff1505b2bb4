#pragma once

#include <string>

namespace talvoren::service
{
// A password as stored: a random salt and PBKDF2-HMAC-SHA-256 over it. The clear text is kept
// nowhere.
struct PasswordHash
{
    std::string salt;
    std::string digest;
};

PasswordHash hashPassword (const std::string& password);
bool verifyPassword (const PasswordHash& stored, const std::string& password);

// Random bytes from the system's generator, as lower-case hexadecimal text.
std::string randomHex (int byteCount);
} // namespace talvoren::service
