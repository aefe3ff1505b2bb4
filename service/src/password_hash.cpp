/*
 * Turns passwords into salted PBKDF2-HMAC-SHA-256 digests, checks candidates against them and
 * makes random hexadecimal text. hashPassword draws a 16-byte salt through randomBytes and passes
 * it to derive. verifyPassword reruns derive with the stored salt and compares the two digests in
 * constant time.
 */
#include "password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <random>
#include <vector>

namespace talvoren::service
{
namespace
{
constexpr int iterations = 20000;
constexpr int digestBytes = 32;

std::string randomBytes (int count)
{
    // The string is sized first so that RAND_bytes can fill its buffer in place. When OpenSSL
    // reports failure, std::random_device refills every byte instead.
    std::string bytes (static_cast<std::size_t> (count), '\0');
    if (RAND_bytes (reinterpret_cast<unsigned char*> (&bytes[0]), count) != 1)
    {
        std::random_device device;
        for (auto& b : bytes)
            b = static_cast<char> (device() & 0xFF);
    }
    return bytes;
}

std::string derive (const std::string& password, const std::string& salt)
{
    std::string digest (digestBytes, '\0');
    PKCS5_PBKDF2_HMAC (password.data(), static_cast<int> (password.size()),
                       reinterpret_cast<const unsigned char*> (salt.data()), static_cast<int> (salt.size()),
                       iterations, EVP_sha256(), digestBytes, reinterpret_cast<unsigned char*> (&digest[0]));
    return digest;
}
} // namespace

PasswordHash hashPassword (const std::string& password)
{
    PasswordHash hash;
    hash.salt = randomBytes (16);
    hash.digest = derive (password, hash.salt);
    return hash;
}

bool verifyPassword (const PasswordHash& stored, const std::string& password)
{
    auto candidate = derive (password, stored.salt);
    // CRYPTO_memcmp takes the same time wherever the bytes differ, and the size check keeps it
    // from reading past a shorter stored digest.
    return candidate.size() == stored.digest.size()
           && CRYPTO_memcmp (candidate.data(), stored.digest.data(), candidate.size()) == 0;
}

std::string randomHex (int byteCount)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // Each byte yields two digits, high nibble first, so byteCount 16 gives 32 characters.
    for (unsigned char b : randomBytes (byteCount))
    {
        hex += digits[b >> 4];
        hex += digits[b & 0x0F];
    }
    return hex;
}
} // namespace talvoren::service
