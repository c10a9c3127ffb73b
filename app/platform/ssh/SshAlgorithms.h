#pragma once

// The algorithm lists this client offers, most preferred first. libssh 0.10 has no hmac-md5, so
// the MAC list is the other three in their order. libssh itself appends its markers
// (ext-info-c, kex-strict-c-v00@openssh.com) to the key exchange list.
namespace SshAlgorithms {

inline constexpr const char* kKeyExchange = "curve25519-sha256@libssh.org,ecdh-sha2-nistp521,ecdh-sha2-nistp384,"
                                            "ecdh-sha2-nistp256,diffie-hellman-group-exchange-sha256,"
                                            "diffie-hellman-group14-sha256,diffie-hellman-group14-sha1,"
                                            "diffie-hellman-group-exchange-sha1,diffie-hellman-group1-sha1";
inline constexpr const char* kHostKeys = "ssh-ed25519,rsa-sha2-512,rsa-sha2-256,ssh-rsa,ecdsa-sha2-nistp521,"
                                         "ecdsa-sha2-nistp384,ecdsa-sha2-nistp256";
inline constexpr const char* kCiphers = "aes128-ctr,aes128-cbc,aes256-ctr,aes256-cbc";
inline constexpr const char* kMacs = "hmac-sha1,hmac-sha2-256,hmac-sha2-512";

} // namespace SshAlgorithms
