// wheelie-http: one HTTP request with libcurl, for the game's HttpClient (HttpClient.h), which
// starts it per request so that the game itself loads no TLS, crypto or HTTP library until a
// leaderboard server is set. Reads the encoded request (HttpWire.h) on stdin up to its end,
// writes the encoded response on stdout.
#include "engine/net/HttpWire.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

namespace {

using engine::HttpRequest;
using engine::HttpResponse;

struct Transfer {
    HttpResponse* response;
    size_t maxBytes;
    bool tooLarge = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->response->body.size() + n > t->maxBytes) {
        t->tooLarge = true;
        return 0;  // curl ends the transfer with a write error
    }
    t->response->body.append(data, n);
    return n;
}

// "Retry-After: 30" (the date form is not used by our servers and is ignored).
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const std::string line(data, n);
    constexpr const char* kName = "retry-after:";
    if (line.size() > 12) {
        std::string head = line.substr(0, 12);
        for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (head == kName) {
            int seconds = 0;
            if (std::sscanf(line.c_str() + 12, "%d", &seconds) == 1 && seconds >= 0 && seconds < 86400)
                t->response->retryAfter = seconds;
        }
    }
    return n;
}

std::string describe(CURLcode code, const char* detail) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: return std::string("cannot find the host (") + detail + ")";
    case CURLE_COULDNT_CONNECT: return std::string("cannot connect (") + detail + ")";
    case CURLE_OPERATION_TIMEDOUT: return std::string("timed out (") + detail + ")";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CONNECT_ERROR: return std::string("the server's TLS certificate was not accepted (") + detail + ")";
    default: return detail[0] ? std::string(detail) : std::string(curl_easy_strerror(code));
    }
}

HttpResponse perform(const HttpRequest& r) {
    HttpResponse response;
    CURL* curl = curl_easy_init();
    if (!curl) {
        response.error = r.method + " " + r.url + ": the HTTP library could not start";
        return response;
    }
    Transfer transfer{&response, r.maxReplyBytes, false};
    char detail[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : r.headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());
    // Without this curl waits for a "100 Continue" before sending a large body.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connectTimeout * 1000));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeout * 1000));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "wheelie");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    if (r.method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, r.method.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, r.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    }
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK) {
        response.status = 0;
        response.body.clear();
        response.error = r.method + " " + r.url + ": " +
                         (transfer.tooLarge ? "the reply is larger than " + std::to_string(r.maxReplyBytes) + " bytes"
                                            : describe(code, detail));
        return response;
    }
    response.status = static_cast<int>(status);
    return response;
}

// The largest request the game sends: a replay under the client's body limit, and its head.
constexpr size_t kMaxRequestBytes = (16u << 20) + (1u << 20);

bool readAll(int fd, std::string& out) {
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0) return false;
        out.append(buffer, static_cast<size_t>(n));
        if (out.size() > kMaxRequestBytes) return false;
    }
    return true;
}

bool writeAll(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

int main() {
    // A game that went away while this ran only loses the answer.
    std::signal(SIGPIPE, SIG_IGN);
    std::string input;
    const std::optional<HttpRequest> request =
        readAll(STDIN_FILENO, input) ? engine::decodeRequest(input) : std::nullopt;
    if (!request) {
        std::fprintf(stderr, "wheelie-http: no request on stdin (it is started by the game)\n");
        return 2;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const HttpResponse response = perform(*request);
    curl_global_cleanup();
    return writeAll(STDOUT_FILENO, engine::encodeResponse(response)) ? 0 : 1;
}
