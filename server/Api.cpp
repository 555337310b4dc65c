/*
 * Answers the leaderboard's HTTP requests with JSON. install() ties paths to member functions,
 * which take a rate limit first, then check the request step by step and throw a Refusal at the
 * first check that fails. handle() wraps those functions and turns whatever they throw into a
 * response, so they write only their successful answers. A posted ride is stored and answered as
 * queued; its rank and replay can be read once the store holds it as verified. Requests share the
 * storage, the level list and the rate limiters.
 */
#include "server/Api.h"

#include "engine/core/JsonRead.h"
#include "server/RideCheck.h"
#include "server/Token.h"

#include <httplib.h>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace server {

using engine::Json;

namespace {

// A request answered with a 4xx (or 503): thrown from the checks, sent by handle().
struct Refusal {
    int status;
    std::string message;
    // At 0 no Retry-After header is sent.
    int retryAfter = 0;  // s, for 429
};

void sendJson(httplib::Response& res, int status, const Json& body) {
    // Invalid UTF-8 is replaced instead of making dump() throw. handle() calls this from its catch
    // blocks, where a second exception would escape the handler.
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

// Wraps a route's body so that its exceptions become responses. Refusal does not derive from
// std::exception, so it needs its own catch; without it a refused request would not get its status
// and message.
template <typename F>
httplib::Server::Handler handle(F body) {
    return [body](const httplib::Request& req, httplib::Response& res) {
        try {
            body(req, res);
        } catch (const Refusal& r) {
            if (r.retryAfter > 0) res.set_header("Retry-After", std::to_string(r.retryAfter));
            if (r.status == 401) res.set_header("WWW-Authenticate", "Bearer");
            sendJson(res, r.status, {{"error", r.message}});
        } catch (const StorageError& e) {
            // The details go to the server's log; the client gets a general message without the
            // storage error's text.
            std::fprintf(stderr, "wheelie-server: %s %s: %s\n", req.method.c_str(), req.path.c_str(), e.what());
            sendJson(res, 503, {{"error", "the leaderboard store is unavailable; try again later"}});
        } catch (const std::exception& e) {
            std::fprintf(stderr, "wheelie-server: %s %s: %s\n", req.method.c_str(), req.path.c_str(), e.what());
            sendJson(res, 500, {{"error", "the server failed on this request"}});
        }
    };
}

// A POST handler that reads the body itself, up to `limit` bytes: whatever its content type
// (the library would refuse a large form-encoded body on its own), and without holding more
// than the limit of a body that is too large.
template <typename F>
httplib::Server::HandlerWithContentReader withBody(size_t limit, F body) {
    // The inner handler already turns exceptions into responses, so a route behind withBody()
    // refuses in the same way as a GET route.
    const httplib::Server::Handler inner = handle(body);
    return [inner, limit](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
        // The request is const and arrives without its body here, so a copy takes the collected
        // bytes and the route can read req.body as usual.
        httplib::Request full = req;
        bool tooLarge = false;
        read([&](const char* data, size_t n) {
            // Tested before appending: with a limit of 4096 and 4000 bytes held, a chunk of 100
            // stops the read, while one of 96 still fits. Returning false ends the reading.
            if (full.body.size() + n > limit) {
                tooLarge = true;
                return false;
            }
            full.body.append(data, n);
            return true;
        });
        if (tooLarge) {
            sendJson(res, 413, {{"error", "the request is larger than " + std::to_string(limit >> 10) + " KB"}});
            return;
        }
        inner(full, res);
    };
}

// Reads capture group `i` of the route's pattern; group 0 is the whole path, so the first id is 1.
// The patterns let only digits through, which leaves overflow as the failure: an id above
// 9223372036854775807 gets a 404 like any other unknown one.
std::int64_t pathId(const httplib::Request& req, size_t i, const char* what) {
    const std::string s = req.matches[i];
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) throw Refusal{404, std::string("no such ") + what + " " + s};
    return v;
}

// A whole-number query value within [lo, hi], or `absent` when it is not given.
int queryInt(const httplib::Request& req, const char* name, int lo, int hi, std::optional<int> absent) {
    // Passing std::nullopt as `absent` makes the parameter required.
    if (!req.has_param(name)) {
        if (absent) return *absent;
        throw Refusal{400, std::string("expected ?") + name + "=N"};
    }
    const std::string s = req.get_param_value(name);
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The end check refuses trailing text such as "5x"; from_chars itself takes no leading space
    // or plus sign.
    if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi)
        throw Refusal{400, std::string(name) + ": expected a whole number from " + std::to_string(lo) + " to " +
                               std::to_string(hi)};
    return v;
}

Json parseBody(const httplib::Request& req) {
    try {
        return engine::parseJsonText(req.body, "body");
    } catch (const engine::JsonReadError& e) {
        throw Refusal{400, std::string("the body is not JSON (") + e.reason + ")"};
    }
}

// The result points into `body`, which must outlive it. The contains() check has to come first,
// since operator[] on a const object must not be given a missing key.
const Json& member(const Json& body, const char* name) {
    if (!body.is_object()) throw Refusal{400, "the body must be a JSON object"};
    if (!body.contains(name)) throw Refusal{400, std::string("the body has no \"") + name + "\""};
    return body[name];
}

// Returns the reason a name is refused, or nullopt when it is fine. Punctuation alone, such as
// "-.-", is refused by the last check.
std::optional<std::string> badName(const std::string& name) {
    if (name.empty() || name.size() > 24) return "a name has 1 to 24 characters";
    bool letterOrDigit = false;
    for (const char c : name) {
        // isalnum() is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes, hence the cast.
        if (std::isalnum(static_cast<unsigned char>(c)))
            letterOrDigit = true;
        else if (c != '-' && c != '_' && c != ' ' && c != '.')
            return "a name has only letters, digits, '-', '_', ' ' and '.'";
    }
    if (!letterOrDigit) return "a name needs a letter or a digit";
    return std::nullopt;
}

Json entryJson(const BoardEntry& e) {
    return {{"rank", e.rank}, {"player", e.player}, {"name", e.name}, {"distance", e.distance}, {"ride", e.ride}};
}

}  // namespace

// Each limiter's second figure grows with its rate but has a floor: 60 reads a minute give max(20,
// 60 / 6) = 20, and 240 give 40. An address gets five times the ride rate of one player, so
// players sharing it are not held to a single player's rate.
Api::Api(Storage& storage, std::vector<Level> levels, std::string fingerprint, ApiSettings settings,
         std::function<void()> queued)
    : storage_(storage),
      levels_(std::move(levels)),
      fingerprint_(std::move(fingerprint)),
      settings_(settings),
      queued_(std::move(queued)),
      reads_(settings.readsPerMinute, std::max(20.0, settings.readsPerMinute / 6)),
      players_(settings.playersPerMinute, std::max(3.0, settings.playersPerMinute / 2)),
      ridesByPlayer_(settings.ridesPerMinute, std::max(3.0, settings.ridesPerMinute / 2)),
      ridesByAddress_(settings.ridesPerMinute * 5, std::max(10.0, settings.ridesPerMinute * 2)) {}

// The key for the per-address limits. The forwarded header counts only when the settings say a
// proxy sits in front; otherwise it is merely text the client sent.
std::string Api::address(const httplib::Request& req) const {
    if (settings_.trustProxy && req.has_header("X-Forwarded-For")) {
        // The proxy appends the address it saw last.
        const std::string f = req.get_header_value("X-Forwarded-For");
        const size_t comma = f.rfind(',');
        const std::string last = comma == std::string::npos ? f : f.substr(comma + 1);
        const size_t a = last.find_first_not_of(' ');
        return a == std::string::npos ? req.remote_addr : last.substr(a);
    }
    return req.remote_addr;
}

// take() gives 0 when the request may go on, otherwise the seconds to wait, which go into both the
// message and the Retry-After header.
void Api::limit(RateLimiter& l, const std::string& key, const char* what) {
    if (const int wait = l.take(key))
        throw Refusal{429, std::string("too many ") + what + "; try again in " + std::to_string(wait) + " s", wait};
}

// The caller picks the status: 404 for a level named in the URL, 422 for one in a ride's body.
// Callers index or narrow the level only after this check.
void Api::knownLevel(std::int64_t level, int status) const {
    if (level < 0 || level >= static_cast<std::int64_t>(levels_.size()))
        throw Refusal{status, "no level " + std::to_string(level) + " (levels are 0 to " +
                                  std::to_string(levels_.size() - 1) + ")"};
}

// The handlers keep `this`, so the Api must outlive the server's use of them.
void Api::install(httplib::Server& http) {
    auto route = [this](void (Api::*f)(const httplib::Request&, httplib::Response&)) {
        return [this, f](const httplib::Request& req, httplib::Response& res) { (this->*f)(req, res); };
    };
    http.Post("/v1/players", withBody(4096, route(&Api::postPlayer)));
    // The extra 4096 bytes leave room for the other members around the replay; postRide() measures
    // the replay itself again.
    http.Post("/v1/rides", withBody(settings_.maxReplayBytes + 4096, route(&Api::postRide)));
    http.Get(R"(/v1/rides/(\d+))", handle(route(&Api::getRide)));
    http.Get(R"(/v1/rides/(\d+)/replay)", handle(route(&Api::getReplay)));
    http.Get("/v1/levels", handle(route(&Api::getLevels)));
    http.Get(R"(/v1/levels/(\d+)/top)", handle(route(&Api::getTop)));
    http.Get(R"(/v1/players/(\d+)/rank)", handle(route(&Api::getRank)));
    // The library also runs this for error statuses set by a handler, so a body that is already
    // there is kept. It fills in answers for requests that reached no route, such as a path with a
    // non-numeric id.
    http.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty()) return;
        const std::string why = res.status == 404   ? "no such path: " + req.path
                                : res.status == 413 ? "the request is too large"
                                                    : "the request was refused (" + std::to_string(res.status) + ")";
        sendJson(res, res.status, {{"error", why}});
    });
}

void Api::postPlayer(const httplib::Request& req, httplib::Response& res) {
    limit(players_, address(req), "new players from this address");
    const Json body = parseBody(req);
    const Json& name = member(body, "name");
    if (!name.is_string()) throw Refusal{400, "name: expected a string"};
    const std::string n = name.get<std::string>();
    if (auto why = badName(n)) throw Refusal{422, "name \"" + n + "\": " + *why};
    // Storage receives only the secret's hash, so the token in this response cannot be rebuilt
    // from the store later.
    const std::string secret = newSecret();
    // The store decides whether the name is free as part of adding it; there is no separate lookup
    // that another request could slip behind.
    const std::optional<std::int64_t> id = storage_.addPlayer(n, sha256Hex(secret));
    if (!id) throw Refusal{409, "the name \"" + n + "\" is taken"};
    res.set_header("Location", "/v1/players/" + std::to_string(*id));
    sendJson(res, 201, {{"id", *id}, {"name", n}, {"token", tokenOf(*id, secret)}});
}

Player Api::bearer(const httplib::Request& req) {
    const std::string auth = req.get_header_value("Authorization");
    // rfind() with position 0 tests for a prefix; any other scheme leaves the token empty.
    const std::string token = auth.rfind("Bearer ", 0) == 0 ? auth.substr(7) : std::string();
    const std::optional<TokenParts> parts = splitToken(token);
    const std::optional<Player> p = parts ? storage_.player(parts->player) : std::nullopt;
    // A malformed token, an unknown player and a wrong secret get the same 401, so the answer does
    // not tell which it was. `p` is tested first because `parts` is set whenever `p` is.
    if (!p || !secretMatches(parts->secret, p->tokenHash))
        throw Refusal{401, "a ride needs the player's token (Authorization: Bearer TOKEN)"};
    return *p;
}

void Api::postRide(const httplib::Request& req, httplib::Response& res) {
    // The address limit comes before the token check so that requests with bad tokens count too;
    // the player's limit has to wait until the player is known.
    limit(ridesByAddress_, address(req), "rides from this address");
    const Player p = bearer(req);
    limit(ridesByPlayer_, std::to_string(p.id), "rides from this player");
    Json body = parseBody(req);
    const Json& level = member(body, "level");
    const Json& distance = member(body, "distance");
    // Called only for its check that the member exists. The next line then takes a mutable
    // reference, as dropBests() edits the replay in place, and inserts nothing.
    member(body, "replay");
    Json& replay = body["replay"];
    const std::optional<int> l = level.is_number_integer() ? engine::jsonInt(level) : std::nullopt;
    if (!l) throw Refusal{400, "level: expected a whole number"};
    knownLevel(*l, 422);
    const std::optional<double> d = distance.is_number() ? engine::jsonDouble(distance) : std::nullopt;
    if (!d || !std::isfinite(*d) || *d <= 0) throw Refusal{400, "distance: expected a number above 0"};
    if (!replay.is_object()) throw Refusal{400, "replay: expected the replay's JSON object"};
    if (auto why = precheckReplay(replay, fingerprint_)) throw Refusal{422, *why};
    dropBests(replay);
    // This re-serialised text is what gets measured and stored, not the bytes the client sent.
    const std::string text = replay.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (text.size() > settings_.maxReplayBytes)
        throw Refusal{413, "the replay is larger than " + std::to_string(settings_.maxReplayBytes >> 10) + " KB"};
    const std::int64_t id = storage_.addRide(p.id, *l, *d, text);
    // Runs after addRide(), so whoever is notified can already find the ride in storage. The
    // callback may be empty.
    if (queued_) queued_();
    res.set_header("Location", "/v1/rides/" + std::to_string(id));
    sendJson(res, 202, {{"id", id}, {"status", "queued"}});
}

void Api::getRide(const httplib::Request& req, httplib::Response& res) {
    limit(reads_, address(req), "requests from this address");
    const std::int64_t id = pathId(req, 1, "ride");
    const std::optional<Ride> r = storage_.ride(id);
    if (!r) throw Refusal{404, "no ride " + std::to_string(id)};
    // Being verified is still waiting, as far as the player can tell.
    const RideStatus shown = r->status == RideStatus::Verifying ? RideStatus::Queued : r->status;
    Json j{{"id", r->id},
           {"player", r->player},
           {"level", r->level},
           {"distance", r->distance},
           {"status", statusName(shown)},
           {"reason", r->reason}};
    // Without a standing, even a verified ride is sent without the rank fields.
    if (r->status == RideStatus::Verified)
        if (const std::optional<Standing> s = storage_.rideStanding(id)) {
            j["rank"] = s->rank;
            j["of"] = s->of;
            j["total"] = s->of;
        }
    sendJson(res, 200, j);
}

void Api::getReplay(const httplib::Request& req, httplib::Response& res) {
    limit(reads_, address(req), "requests from this address");
    const std::int64_t id = pathId(req, 1, "ride");
    // An unknown ride and one not verified get the same 404. The stored text is sent as it is,
    // without parsing.
    const std::optional<std::string> replay = storage_.verifiedReplay(id);
    if (!replay) throw Refusal{404, "ride " + std::to_string(id) + " has no verified replay"};
    res.status = 200;
    res.set_content(*replay, "application/json");
}

void Api::getLevels(const httplib::Request& req, httplib::Response& res) {
    limit(reads_, address(req), "requests from this address");
    Json list = Json::array();
    // A level's number is its index in the list, the same number knownLevel() checks; `data` is
    // the fingerprint that posted replays are prechecked against.
    for (size_t i = 0; i < levels_.size(); ++i)
        list.push_back({{"level", i}, {"target", levels_[i].target}, {"seconds", levels_[i].seconds}});
    sendJson(res, 200, {{"data", fingerprint_}, {"levels", list}});
}

void Api::getTop(const httplib::Request& req, httplib::Response& res) {
    limit(reads_, address(req), "requests from this address");
    const std::int64_t level = pathId(req, 1, "level");
    knownLevel(level, 404);
    const int n = queryInt(req, "n", 1, 100, 10);
    Json list = Json::array();
    // The narrowing to int comes after knownLevel() has bounded the level by the list's size.
    for (const BoardEntry& e : storage_.top(static_cast<int>(level), n)) list.push_back(entryJson(e));
    sendJson(res, 200, list);
}

void Api::getRank(const httplib::Request& req, httplib::Response& res) {
    limit(reads_, address(req), "requests from this address");
    const std::int64_t id = pathId(req, 1, "player");
    // The level is required here. The upper bound only limits parsing: with 3 levels, level=5
    // passes it and gets knownLevel()'s 404, while level=2000000 gets a 400.
    const int level = queryInt(req, "level", 0, 1000000, std::nullopt);
    knownLevel(level, 404);
    const int around = queryInt(req, "around", 0, 10, 2);
    if (!storage_.player(id)) throw Refusal{404, "no player " + std::to_string(id)};
    const Standing s = storage_.standing(id, level, around);
    // The rank starts as null and is filled in from the player's own entry among the neighbours.
    // Without such an entry it stays null, and `distance` and `ride` are left out.
    Json j{{"player", id}, {"level", level}, {"of", s.of}, {"total", s.of}, {"rank", nullptr}};
    Json near = Json::array();
    for (const BoardEntry& e : s.neighbours) {
        near.push_back(entryJson(e));
        if (e.player == id) {
            j["rank"] = e.rank;
            j["distance"] = e.distance;
            j["ride"] = e.ride;
        }
    }
    j["neighbours"] = near;
    sendJson(res, 200, j);
}

}  // namespace server
