#pragma once

// The algorithm lists this client offers, most preferred first: the modern ones today's OpenSSH
// picks (the RFC name of curve25519, the AEAD ciphers, encrypt-then-MAC, certificates), then the
// required list in its old order, so every server that connected before still does. libssh 0.10
// has no hmac-md5, so the required MACs are the other three in their order. libssh itself appends
// its markers (ext-info-c, kex-strict-c-v00@openssh.com) to the key exchange list.
namespace SshAlgorithms {

inline constexpr const char* kKeyExchange = "curve25519-sha256,"
                                            "curve25519-sha256@libssh.org,ecdh-sha2-nistp521,ecdh-sha2-nistp384,"
                                            "ecdh-sha2-nistp256,diffie-hellman-group-exchange-sha256,"
                                            "diffie-hellman-group14-sha256,diffie-hellman-group14-sha1,"
                                            "diffie-hellman-group-exchange-sha1,diffie-hellman-group1-sha1";
// Host keys and, the same list, the key types this client signs in with. A certificate type
// only matters where the server presents or accepts certificates; elsewhere the plain types
// after them are chosen.
inline constexpr const char* kHostKeys =
    "ssh-ed25519-cert-v01@openssh.com,rsa-sha2-512-cert-v01@openssh.com,rsa-sha2-256-cert-v01@openssh.com,"
    "ecdsa-sha2-nistp521-cert-v01@openssh.com,ecdsa-sha2-nistp384-cert-v01@openssh.com,"
    "ecdsa-sha2-nistp256-cert-v01@openssh.com,"
    "ssh-ed25519,rsa-sha2-512,rsa-sha2-256,ssh-rsa,ecdsa-sha2-nistp521,ecdsa-sha2-nistp384,ecdsa-sha2-nistp256";
inline constexpr const char* kPublicKeys = kHostKeys;
inline constexpr const char* kCiphers = "chacha20-poly1305@openssh.com,aes256-gcm@openssh.com,aes128-gcm@openssh.com,"
                                        "aes128-ctr,aes128-cbc,aes256-ctr,aes256-cbc";
inline constexpr const char* kMacs = "hmac-sha2-256-etm@openssh.com,hmac-sha2-512-etm@openssh.com,"
                                     "hmac-sha1,hmac-sha2-256,hmac-sha2-512";

} // namespace SshAlgorithms
