#include "engine/net/HttpClient.h"

#include <curl/curl.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <fstream>

namespace engine {

namespace {

struct Transfer {
    HttpResponse* response;
    size_t maxBytes;
    bool tooLarge = false;
    const std::atomic<bool>* stop;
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

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->stop->load() ? 1 : 0;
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

constexpr size_t kMaxBodyFileBytes = 16u << 20;

// A request's body from its file; false (with the error set) when it cannot be read.
bool readBody(HttpRequest& r, HttpResponse& response) {
    if (r.bodyFile.empty()) return true;
    std::error_code ec;
    const auto size = std::filesystem::file_size(r.bodyFile, ec);
    std::ifstream in(r.bodyFile, std::ios::binary);
    if (ec || !in || size > kMaxBodyFileBytes) {
        response.error = r.method + " " + r.url + ": the body " + r.bodyFile.string() + " cannot be read";
        return false;
    }
    r.body.assign(static_cast<size_t>(size), '\0');
    in.read(r.body.data(), static_cast<std::streamsize>(size));
    if (in.gcount() != static_cast<std::streamsize>(size)) {
        response.error = r.method + " " + r.url + ": the body " + r.bodyFile.string() + " cannot be read";
        return false;
    }
    return true;
}

HttpResponse perform(HttpRequest& r, const std::atomic<bool>& stop) {
    HttpResponse response;
    if (!readBody(r, response)) return response;
    CURL* curl = curl_easy_init();
    if (!curl) {
        response.error = r.method + " " + r.url + ": the HTTP library could not start";
        return response;
    }
    Transfer transfer{&response, r.maxReplyBytes, false, &stop};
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
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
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

}  // namespace

HttpClient::HttpClient() { curl_global_init(CURL_GLOBAL_DEFAULT); }

HttpClient::~HttpClient() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        stopping_.store(true);
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    curl_global_cleanup();
}

void HttpClient::send(HttpRequest request, Callback done) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_.push_back(Job{std::move(request), std::move(done), {}});
        if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
    }
    ++pending_;
    wake_.notify_one();
}

void HttpClient::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
        if (stop_) return;
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        lock.unlock();
        job.response = perform(job.request, stopping_);
        lock.lock();
        completed_.push_back(std::move(job));
        finished_.notify_all();
    }
}

int HttpClient::deliver() {
    std::deque<Job> done;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done.swap(completed_);
    }
    int n = 0;
    for (Job& job : done) {
        --pending_;
        ++n;
        if (job.done) job.done(job.response);
    }
    return n;
}

size_t HttpClient::pending() const { return pending_; }

bool HttpClient::finish(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (pending_ > 0) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            finished_.wait_until(lock, until, [this] { return !completed_.empty(); });
        }
        if (deliver() == 0 && std::chrono::steady_clock::now() >= until) break;
    }
    return pending_ == 0;
}

std::string urlEscape(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace engine
