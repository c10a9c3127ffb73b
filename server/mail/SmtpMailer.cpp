#include "SmtpMailer.h"

#include "MailText.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace server {

namespace {

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct Upload {
    std::string text;
    std::size_t offset = 0;
};

std::size_t readChunk(char* buffer, std::size_t size, std::size_t count, void* user)
{
    auto* upload = static_cast<Upload*>(user);
    const std::size_t room = size * count;
    const std::size_t left = upload->text.size() - upload->offset;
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

SmtpMailer::SmtpMailer(std::string url, std::string from) : m_url(std::move(url)), m_from(std::move(from)) {}

void SmtpMailer::send(const MailMessage& message)
{
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        throw MailError("cannot start the SMTP client");
    }
    std::unique_ptr<curl_slist, ListDeleter> recipients(curl_slist_append(nullptr, ("<" + message.to + ">").c_str()));
    Upload upload{MailText::render(message, m_from, MailText::Subject::Encoded), 0};
    const std::string mailFrom = envelope(m_from);

    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(handle, CURLOPT_MAIL_FROM, mailFrom.c_str());
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, readChunk);
    curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 10L);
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
    if (at == std::string::npos || (slash != std::string::npos && at > slash)) {
        return url;
    }
    return url.substr(0, hostStart) + url.substr(at + 1);
}

} // namespace server
