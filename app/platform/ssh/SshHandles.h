/*
 * Ties each libssh handle type to the library call that releases it, so an early return or a
 * thrown SshError cannot leak one. The unique_ptr aliases at the end pair the types with these
 * deleters, which are not called for null. Order matters to the users: files and folders must go
 * before their SFTP session, and channels and SFTP sessions before the SSH session they run on.
 */
#pragma once

// RAII owners for the libssh handles the worker uses. Internal to platform/ssh: nothing outside
// this folder sees a libssh type.

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <memory>

namespace sshhandles {

struct SessionFree {
    void operator()(ssh_session s) const { ssh_free(s); }
};
struct ChannelFree {
    void operator()(ssh_channel c) const { ssh_channel_free(c); }
};
struct SftpFree {
    void operator()(sftp_session s) const { sftp_free(s); }
};
// Closing sends a request to the server, and its result is discarded here.
struct SftpFileClose {
    void operator()(sftp_file f) const { sftp_close(f); }
};
struct SftpDirClose {
    void operator()(sftp_dir d) const { sftp_closedir(d); }
};
struct SftpAttributesFree {
    void operator()(sftp_attributes a) const { sftp_attributes_free(a); }
};
struct KeyFree {
    void operator()(ssh_key k) const { ssh_key_free(k); }
};
struct CharFree {
    void operator()(char* p) const { ssh_string_free_char(p); }
};
// The libssh call takes the pointer's address to null it; here that only clears the local
// parameter.
struct HashFree {
    void operator()(unsigned char* p) const { ssh_clean_pubkey_hash(&p); }
};
struct KnownHostsEntryFree {
    void operator()(ssh_knownhosts_entry* e) const { ssh_knownhosts_entry_free(e); }
};

} // namespace sshhandles

using SessionPtr = std::unique_ptr<ssh_session_struct, sshhandles::SessionFree>;
using ChannelPtr = std::unique_ptr<ssh_channel_struct, sshhandles::ChannelFree>;
using SftpPtr = std::unique_ptr<sftp_session_struct, sshhandles::SftpFree>;
using SftpFilePtr = std::unique_ptr<sftp_file_struct, sshhandles::SftpFileClose>;
using SftpDirPtr = std::unique_ptr<sftp_dir_struct, sshhandles::SftpDirClose>;
using SftpAttributesPtr = std::unique_ptr<sftp_attributes_struct, sshhandles::SftpAttributesFree>;
using KeyPtr = std::unique_ptr<ssh_key_struct, sshhandles::KeyFree>;
using LibsshCharPtr = std::unique_ptr<char, sshhandles::CharFree>;
using HashPtr = std::unique_ptr<unsigned char, sshhandles::HashFree>;
using KnownHostsEntryPtr = std::unique_ptr<ssh_knownhosts_entry, sshhandles::KnownHostsEntryFree>;
