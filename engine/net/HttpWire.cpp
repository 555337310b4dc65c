/*
 * Packs requests and responses into a JSON head line followed by the raw body, and unpacks them
 * again. Both encoders end in framed(); both decoders pass a lambda that fills the fields to
 * decoded(), which splits the bytes, turns malformed input into nullopt and copies the body. A
 * field added to an encoder needs its counterpart in the matching lambda.
 */
#include "engine/net/HttpWire.h"

#include "engine/core/Json.h"

namespace engine {

namespace {

// The indent of -1 keeps the dump on one line, and the replace handler substitutes invalid UTF-8
// where the default would throw.
std::string framed(const Json& head, const std::string& body) {
    // Escaped text only: the first line break ends the head.
    return head.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n" + body;
}

std::optional<std::pair<Json, std::string_view>> unframed(std::string_view bytes) {
    const size_t end = bytes.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    // With exceptions off, a parse failure yields a discarded value, which the object test below
    // refuses.
    Json head = Json::parse(bytes.substr(0, end), nullptr, false);
    if (!head.is_object()) return std::nullopt;
    // The body is a view into the caller's bytes, valid only as long as they are.
    return std::make_pair(std::move(head), bytes.substr(end + 1));
}

// A framed message's head read by `fill`, its body after it; nullopt when either is malformed.
template <class Message, class Fill>
std::optional<Message> decoded(std::string_view bytes, Fill fill) {
    auto parts = unframed(bytes);
    if (!parts) return std::nullopt;
    Message m;
    try {
        // at() and get() throw on a missing key or a wrong type, so every field read through them
        // is mandatory.
        fill(parts->first, m);
    } catch (const Json::exception&) {
        return std::nullopt;
    }
    m.body = std::string(parts->second);
    return m;
}

}  // namespace

std::string encodeRequest(const HttpRequest& r) {
    Json head{{"method", r.method},       {"url", r.url},
              {"headers", Json::array()}, {"connectTimeout", r.connectTimeout},
              {"timeout", r.timeout},     {"maxReplyBytes", r.maxReplyBytes}};
    for (const auto& [name, value] : r.headers) head["headers"].push_back(Json::array({name, value}));
    return framed(head, r.body);
}

std::optional<HttpRequest> decodeRequest(std::string_view bytes) {
    return decoded<HttpRequest>(bytes, [](const Json& h, HttpRequest& r) {
        r.method = h.at("method").get<std::string>();
        r.url = h.at("url").get<std::string>();
        for (const Json& pair : h.at("headers"))
            r.headers.emplace_back(pair.at(0).get<std::string>(), pair.at(1).get<std::string>());
        r.connectTimeout = h.at("connectTimeout").get<double>();
        r.timeout = h.at("timeout").get<double>();
        r.maxReplyBytes = h.at("maxReplyBytes").get<size_t>();
    });
}

std::string encodeResponse(const HttpResponse& r) {
    Json head{{"status", r.status}, {"error", r.error}};
    // Written only when set, so the decoder can tell no value from 0.
    if (r.retryAfter) head["retryAfter"] = *r.retryAfter;
    return framed(head, r.body);
}

std::optional<HttpResponse> decodeResponse(std::string_view bytes) {
    return decoded<HttpResponse>(bytes, [](const Json& h, HttpResponse& r) {
        r.status = h.at("status").get<int>();
        r.error = h.at("error").get<std::string>();
        if (h.contains("retryAfter")) r.retryAfter = h.at("retryAfter").get<int>();
    });
}

}  // namespace engine
