/*
 * Delivers mail through libcurl's SMTP client, with a fresh handle for each message. send renders
 * the whole text first, lets libcurl pull it through a read callback, and blocks until the
 * transfer ends or times out. The host in the configured URL decides whether TLS is demanded, and
 * a copy of the URL without its user part is used for descriptions.
 */
#include "SmtpMailer.h"

#include "MailText.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace server {

namespace {

// The three deleters let unique_ptr release libcurl's objects on every way out, including a throw.
struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The rendered message and how much of it libcurl has already taken.
struct Upload {
    std::string text;
    std::size_t offset = 0;
};

std::size_t readChunk(char* buffer, std::size_t size, std::size_t count, void* user)
{
    auto* upload = static_cast<Upload*>(user);
    const std::size_t room = size * count;
    const std::size_t left = upload->text.size() - upload->offset;
    // Never more than the buffer holds or the text has left. With 1000 bytes and room for 600, the
    // calls return 600, 400 and then 0, which tells libcurl that the upload is complete.
    const std::size_t n = std::min(room, left);
    std::memcpy(buffer, upload->text.data() + upload->offset, n);
    upload->offset += n;
    return n;
}

// The envelope address of "Name <addr>" or of a bare address.
std::string envelope(const std::string& from)
{
    const auto open = from.find('<');
    const auto close = from.rfind('>');
    if (open != std::string::npos && close != std::string::npos && close > open) {
        return from.substr(open, close - open + 1);
    }
    return "<" + from + ">";
}

} // namespace

SmtpMailer::SmtpMailer(std::string url, std::string from, std::vector<std::string> connectTo)
    : m_url(std::move(url)), m_from(std::move(from)), m_connectTo(std::move(connectTo))
{
}

bool SmtpMailer::mayStayInClear(const std::string& url)
{
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    // A URL that cannot be parsed, or has no host, counts as remote, so TLS stays required.
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return false;
    }
    char* host = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || !host) {
        return false;
    }
    std::string name(host);
    curl_free(host);
    // Host names ignore case, so "LOCALHOST" must match too.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name == "localhost" || name == "[::1]") {
        return true;
    }
    // Only an IPv4 literal in 127/8: a name such as "127.example.org" may point anywhere.
    in_addr address{};
    return ::inet_pton(AF_INET, name.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

void SmtpMailer::send(const MailMessage& message)
{
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        throw MailError("cannot start the SMTP client");
    }
    std::unique_ptr<curl_slist, ListDeleter> recipients(curl_slist_append(nullptr, ("<" + message.to + ">").c_str()));
    // libcurl keeps only pointers to this object and to the lists, so they must live until
    // curl_easy_perform returns.
    Upload upload{MailText::render(message, m_from, MailText::Subject::Encoded), 0};
    const std::string mailFrom = envelope(m_from);

    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(handle, CURLOPT_MAIL_FROM, mailFrom.c_str());
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, readChunk);
    curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    // The message carries a code that signs its reader in, and the URL may carry the relay's
    // password: both go out only under TLS, unless the relay is on this machine.
    curl_easy_setopt(handle, CURLOPT_USE_SSL,
                     static_cast<long>(mayStayInClear(m_url) ? CURLUSESSL_TRY : CURLUSESSL_ALL));
    std::unique_ptr<curl_slist, ListDeleter> connectTo;
    for (const std::string& entry : m_connectTo) {
        // Appending returns the head of the list. release gives up ownership first, as reset would
        // otherwise free the list that was just extended.
        connectTo.reset(curl_slist_append(connectTo.release(), entry.c_str()));
    }
    if (connectTo) {
        curl_easy_setopt(handle, CURLOPT_CONNECT_TO, connectTo.get());
    }
    // Keeps libcurl from using signals for its timeouts, which is needed when several threads
    // send.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 10L);
    // Covers the whole transfer, including the 10 seconds allowed for connecting.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 30L);
    const CURLcode rc = curl_easy_perform(handle);
    if (rc != CURLE_OK) {
        throw MailError(std::string("SMTP delivery failed: ") + curl_easy_strerror(rc));
    }
}

std::string SmtpMailer::description() const
{
    return "SMTP " + withoutCredentials(m_url);
}

std::string SmtpMailer::withoutCredentials(const std::string& url)
{
    const auto scheme = url.find("://");
    const std::size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const auto at = url.find('@', hostStart);
    const auto slash = url.find('/', hostStart);
    // An "@" after the first slash belongs to the path, so there is no user part to remove.
    if (at == std::string::npos || (slash != std::string::npos && at > slash)) {
        return url;
    }
    return url.substr(0, hostStart) + url.substr(at + 1);
}

} // namespace server
