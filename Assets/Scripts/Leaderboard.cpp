/*
 * Exchanges rides, boards and rivals' ghosts with a server from the game's frame loop. submit()
 * puts a ride in the queue on disk, and pump() sends queued rides one at a time, registering the
 * player first when there is no account. The answers set latest_ and the timers retryAt_ and
 * pollAt_, which frame() acts on. Boards go their own way: requestBoard() asks for the list and
 * the rank, boardDone() joins the two answers and may start a rival's download, which ghostMaker_
 * turns into a ghost on another thread. configure() must run first, as it creates the client and
 * the queue.
 */
#include "Scripts/Leaderboard.h"

#include "engine/core/JsonRead.h"
#include "engine/core/Log.h"
#include "engine/math/Numbers.h"

#include <algorithm>
#include <cctype>
#include <fstream>

using engine::HttpRequest;
using engine::HttpResponse;
using engine::Json;

namespace {

constexpr auto kBoardFresh = std::chrono::seconds(30);
constexpr auto kFailedBoardWait = std::chrono::seconds(10);
constexpr auto kFirstRetry = std::chrono::seconds(5);
constexpr auto kLongestRetry = std::chrono::minutes(5);
// A ride's verification is asked after these waits, then left as "submitted".
constexpr double kPollWaits[] = {0.5, 1, 2, 4, 8, 16};
// Six polls spread over 31.5 seconds in all.
constexpr int kPolls = static_cast<int>(std::size(kPollWaits));
constexpr size_t kMaxGhostReplayBytes = 2u << 20;

// The cast is needed because a floating-point duration does not convert implicitly to the clock's
// integer ticks.
std::chrono::steady_clock::duration seconds(double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

// Ids come as numbers or strings; either goes into a path only when it is plain.
std::string idText(const Json& j) {
    std::string id;
    if (j.is_string())
        id = j.get<std::string>();
    else if (j.is_number_integer())
        id = j.dump();
    // An empty result stands for an id that is missing or unfit for a path; callers test for
    // empty.
    return LeaderboardAccounts::validId(id) ? id : std::string{};
}

std::optional<Json> jsonBody(const HttpResponse& r) {
    try {
        return engine::parseJsonText(r.body, "reply");
    } catch (const engine::JsonReadError&) {
        return std::nullopt;
    }
}

// Gives nullopt for a reply that is not an object, a missing key or a value that is not a whole
// number, so callers need no checks of their own.
std::optional<int> intField(const Json& j, const char* key) {
    if (!j.is_object() || !j.contains(key)) return std::nullopt;
    return engine::jsonInt(j[key]);
}

std::string printable(std::string s, size_t most) {
    // Long text is cut to `most` bytes plus the dots, which keeps a server's reply from flooding
    // the log or the screen.
    if (s.size() > most) s = s.substr(0, most) + "...";
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return s;
}

// Missing or badly typed fields keep neutral values instead of dropping the entry. A rank of 0
// then means unknown, and topAnswered() fills it in from the position.
std::optional<LeaderboardEntry> entryOf(const Json& e) {
    if (!e.is_object()) return std::nullopt;
    LeaderboardEntry out;
    if (e.contains("name") && e["name"].is_string()) out.name = printable(e["name"].get<std::string>(), 32);
    if (e.contains("distance")) out.distance = engine::jsonFloat(e["distance"]).value_or(0);
    if (e.contains("ride")) out.ride = idText(e["ride"]);
    out.rank = intField(e, "rank").value_or(0);
    return out;
}

// Separates a failure worth retrying from a verdict: no connection, a timeout (408), too many
// requests (429) and server errors. Other client errors would come back the same, so the ride is
// given up.
bool mayComeBack(const HttpResponse& r) {
    return !r.reached() || r.status == 408 || r.status == 429 || r.status >= 500;
}

// Gives "rank 3 of 120", "rank 3" without a total, and an empty text without a rank.
std::string rankText(const std::optional<int>& rank, const std::optional<int>& total) {
    if (!rank) return "";
    return "rank " + std::to_string(*rank) + (total ? " of " + std::to_string(*total) : "");
}

}  // namespace

// Takes the first non-empty string among the three keys, in that order. The fallback begins with
// "HTTP ", which pollAnswered() looks for, so the two must change together.
std::string leaderboardReason(const HttpResponse& r) {
    if (!r.reached()) return r.error;
    if (const std::optional<Json> j = jsonBody(r); j && j->is_object())
        for (const char* key : {"reason", "error", "message"})
            if (j->contains(key) && (*j)[key].is_string() && !(*j)[key].get<std::string>().empty())
                return printable((*j)[key].get<std::string>(), 120);
    return "HTTP " + std::to_string(r.status);
}

// A future from std::async waits in its destructor, so destroying this object while a ghost is
// being made blocks until ghostMaker_ returns.
Leaderboard::~Leaderboard() = default;

// Trims spaces and trailing slashes, because request() joins the result directly with paths that
// begin with a slash. The scheme must be in lower case and have something after it.
std::optional<std::string> Leaderboard::normaliseServer(const std::string& text) {
    std::string s = text;
    while (!s.empty() && (s.back() == '/' || std::isspace(static_cast<unsigned char>(s.back())))) s.pop_back();
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.erase(s.begin());
    for (const char* scheme : {"http://", "https://"}) {
        const std::string sc = scheme;
        if (s.size() > sc.size() && s.compare(0, sc.size(), sc) == 0) {
            for (const char ch : s) {
                const auto c = static_cast<unsigned char>(ch);
                // A '?' or '#' would swallow the path added later, '@' would bring in user
                // details, and spaces, control and non-ASCII bytes do not belong in a URL.
                if (c <= 0x20 || c >= 0x7f || c == '?' || c == '#' || c == '@') return std::nullopt;
            }
            return s;
        }
    }
    return std::nullopt;
}

bool Leaderboard::validName(const std::string& name) {
    if (name.empty() || name.size() > 24) return false;
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != ' ' && c != '.') return false;
    return true;
}

void Leaderboard::configure(LeaderboardConfig config) {
    // Emptied first, so that each early return below leaves no server configured.
    config_ = LeaderboardConfig{};
    if (config.server.empty()) return;
    const std::optional<std::string> server = normaliseServer(config.server);
    if (!server) {
        log_->error("leaderboard: \"" + printable(config.server, 200) +
                    "\" is not an http:// or https:// address; the game stays offline");
        return;
    }
    config.server = *server;
    if (!validName(config.name)) {
        if (!config.name.empty())
            log_->error("leaderboard: the name \"" + printable(config.name, 40) +
                        "\" is not 1 to 24 letters, digits, spaces, '-', '_' or '.'; riding as \"rider\"");
        config.name = "rider";
    }
    // Set before the next steps, which read the account file, the queue folder and the server from
    // config_.
    config_ = std::move(config);
    std::string error;
    accounts_ = LeaderboardAccounts::load(config_.accountFile, error);
    if (!error.empty()) log_->error(error);
    http_ = std::make_unique<engine::HttpClient>();
    queue_ = std::make_unique<LeaderboardQueue>(config_.queueDir, config_.server);
    log_->info("leaderboard: " + config_.server + " as \"" + config_.name + "\"");
    // Sends rides still queued from an earlier run without waiting for a new submit().
    pump();
}

HttpRequest Leaderboard::request(const std::string& method, const std::string& path, std::string body) const {
    HttpRequest r;
    r.method = method;
    r.url = config_.server + path;
    r.body = std::move(body);
    r.timeout = config_.timeout;
    // Only a body given here gets the header; sendRide() sends a file instead and adds its own.
    if (!r.body.empty()) r.headers.emplace_back("Content-Type", "application/json");
    if (const LeaderboardAccount* a = account()) r.headers.emplace_back("Authorization", "Bearer " + a->token);
    return r;
}

// Accounts are kept by server address, so changing the server does not reuse another server's
// token.
const LeaderboardAccount* Leaderboard::account() const {
    const auto it = accounts_.find(config_.server);
    return it == accounts_.end() ? nullptr : &it->second;
}

// ---- submitting ----------------------------------------------------------------------------

void Leaderboard::submit(int level, float distance, const Json& replay) {
    if (!online()) return;
    ++submissions_;
    // Forgetting the previous ride also disarms its polling: poll() stops at an empty ride id, and
    // an answer already on its way no longer matches.
    latest_ = Latest{};
    latest_.level = level;
    // A ride replays from its scene's load: levels ridden one after another by "next level"
    // share one, and after many minutes in it the replay outgrows what a server takes.
    if (const size_t bytes = replay.dump(-1, ' ', false, Json::error_handler_t::replace).size();
        bytes > kMaxReplayBytes) {
        log_->info("leaderboard: the best ride of level " + std::to_string(level) + " is not sent: its replay is " +
                   std::to_string(bytes >> 10) + " KB, over the " + std::to_string(kMaxReplayBytes >> 10) +
                   " KB a server takes");
        latest_.text = "not sent: the ride is too long to send; restart the level to ride it from its start";
        return;
    }
    try {
        latest_.file = queue_->add(level, distance, replay);
    } catch (const std::exception& e) {
        log_->error(e.what());
        latest_.text = "not sent: the ride could not be kept";
        return;
    }
    latest_.text = "sending";
    log_->info("leaderboard: the best ride of level " + std::to_string(level) + " (" + engine::formatGeneral(distance) +
               ") goes to " + config_.server);
    // A new ride is worth trying at once, even while an older one waits for the server.
    retryAt_.reset();
    pump();
}

// Changes the text only if `file` is still the latest submission, so the outcome of an older
// queued ride does not overwrite it.
void Leaderboard::setLatest(const std::filesystem::path& file, const std::string& text) {
    if (!latest_.file.empty() && file == latest_.file) latest_.text = text;
}

// The one place that starts queue traffic. The two flags keep it to one registration or upload at
// a time, and each answer calls it again or sets retryAt_, so the queue empties step by step.
void Leaderboard::pump() {
    if (!online() || sending_ || registering_) return;
    if (retryAt_ && Clock::now() < *retryAt_) return;
    // Cleared once due, otherwise frame() would call this on each frame even with nothing queued.
    retryAt_.reset();
    const std::vector<std::filesystem::path> files = queue_->waiting();
    if (files.empty()) return;
    // A ride needs the player's token, so registration goes first; its success calls pump() again
    // and the same ride is then sent.
    if (!account()) {
        registerPlayer();
        return;
    }
    sendRide(files.front());
}

void Leaderboard::registerPlayer() {
    registering_ = true;
    http_->send(request("POST", "/v1/players", Json{{"name", config_.name}}.dump()), [this](const HttpResponse& r) {
        // Cleared before anything else, because pump() returns at once while it is set.
        registering_ = false;
        const std::optional<Json> j = r.status == 200 || r.status == 201 ? jsonBody(r) : std::nullopt;
        const std::string id = j && j->is_object() && j->contains("id") ? idText((*j)["id"]) : "";
        const std::string token = j && j->is_object() && j->contains("token") && (*j)["token"].is_string()
                                      ? (*j)["token"].get<std::string>()
                                      : "";
        if (!id.empty() && LeaderboardAccounts::validToken(token)) {
            // Kept in memory before saving, so a failed write costs only the account's survival
            // beyond this run.
            accounts_[config_.server] = {id, token};
            try {
                LeaderboardAccounts::save(config_.accountFile, accounts_);
            } catch (const std::exception& e) {
                log_->error(std::string(e.what()) + "; the account lasts for this run only");
            }
            log_->info("leaderboard: registered \"" + config_.name + "\" at " + config_.server + " as player " + id);
            pump();
            return;
        }
        // A success status without a usable id and token counts as a temporary fault, like an
        // unreachable server.
        if (mayComeBack(r) || (r.reached() && r.status < 300)) {
            setLatest(latest_.file, "waiting for the server");
            waitForServer(r, "the player's registration");
            return;
        }
        const std::string why = leaderboardReason(r);
        log_->error("leaderboard: " + config_.server + " refused the player \"" + config_.name + "\": " + why);
        setLatest(latest_.file, "refused: " + why);
        // The refused name would be refused again at once, so the next try is five minutes off.
        // The rides stay in the queue.
        retryAt_ = Clock::now() + kLongestRetry;
    });
}

void Leaderboard::sendRide(const std::filesystem::path& file) {
    sending_ = true;
    engine::HttpRequest r = request("POST", "/v1/rides");
    // request() saw no body and so left this header out.
    r.headers.emplace_back("Content-Type", "application/json");
    r.bodyFile = file;  // read on the worker
    http_->send(std::move(r), [this, file](const HttpResponse& res) {
        sending_ = false;
        // The level is read back from the file's name, since rides queued in an earlier run have
        // nothing else here to tell it.
        rideAnswered(file, LeaderboardQueue::levelOf(file), res);
    });
}

void Leaderboard::rideAnswered(const std::filesystem::path& file, int level, const HttpResponse& r) {
    if (r.status >= 200 && r.status < 300) {
        const std::optional<Json> j = jsonBody(r);
        const std::string id = j && j->is_object() && j->contains("id") ? idText((*j)["id"]) : "";
        // Removed once the server has taken it, even if the reply has no usable id; otherwise
        // pump() would send the same ride again.
        queue_->remove(file);
        retryDelay_ = {};
        unauthorised_ = 0;
        log_->info("leaderboard: the ride of level " + std::to_string(level) + " was taken by " + config_.server +
                   (id.empty() ? "" : " as ride " + id));
        if (file == latest_.file) {
            latest_.text = "submitted";
            latest_.ride = id;
            latest_.polls = 0;
            // Without an id there is nothing to ask about, and the text stays at "submitted".
            if (!id.empty()) pollAt_ = Clock::now() + seconds(kPollWaits[0]);
        }
        return pump();
    }
    // The first two refusals in a row drop the account, and pump() then registers anew. From the
    // third on it falls through to waitForServer(), so a server that refuses each new token does
    // not cause an endless loop. A ride that is taken resets the count.
    if ((r.status == 401 || r.status == 403) && ++unauthorised_ <= 2) {
        log_->info("leaderboard: " + config_.server + " does not know this player's token; registering again");
        accounts_.erase(config_.server);
        try {
            LeaderboardAccounts::save(config_.accountFile, accounts_);
        } catch (const std::exception& e) {
            log_->error(e.what());
        }
        return pump();
    }
    std::error_code ec;
    // The upload reads the file on the worker, so a file removed in the meantime appears as a
    // request that never reached the server.
    if (!r.reached() && !std::filesystem::exists(file, ec)) return pump();  // a newer best took its place
    if (mayComeBack(r) || r.status == 401 || r.status == 403) {
        setLatest(file, "waiting for the server");
        return waitForServer(r, "the ride of level " + std::to_string(level));
    }
    const std::string why = leaderboardReason(r);
    // A final refusal removes the ride, so that it does not hold up those behind it.
    queue_->remove(file);
    log_->error("leaderboard: " + config_.server + " refused the ride of level " + std::to_string(level) + ": " + why);
    setLatest(file, "refused: " + why);
    pump();
}

void Leaderboard::waitForServer(const HttpResponse& r, const std::string& what) {
    // The waits run 5, 10, 20, 40, 80, 160 and then 300 seconds, where they stay until a ride is
    // taken.
    retryDelay_ = retryDelay_ == Clock::duration{} ? Clock::duration(kFirstRetry)
                                                   : std::min<Clock::duration>(retryDelay_ * 2, kLongestRetry);
    // The server's own Retry-After replaces this wait, but retryDelay_ has still doubled for the
    // next one.
    const Clock::duration wait = r.retryAfter ? Clock::duration(std::chrono::seconds(*r.retryAfter)) : retryDelay_;
    retryAt_ = Clock::now() + wait;
    log_->info("leaderboard: " + config_.server + " cannot take " + what + " now (" +
               (r.reached() ? "HTTP " + std::to_string(r.status) : r.error) + "); the rides wait in " +
               config_.queueDir.string() + ", trying again in " +
               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count()) + " s");
}

void Leaderboard::poll() {
    pollAt_.reset();
    if (latest_.ride.empty()) return;
    ++latest_.polls;
    // The ride's id is captured because a newer submission can replace latest_ before the answer
    // comes; that answer is then dropped.
    http_->send(request("GET", "/v1/rides/" + latest_.ride), [this, ride = latest_.ride](const HttpResponse& r) {
        if (ride == latest_.ride) pollAnswered(r);
    });
}

void Leaderboard::pollAnswered(const HttpResponse& r) {
    // A failed or unreadable reply leaves the status empty, which is treated like a ride still
    // being checked and polled again.
    const std::optional<Json> j = r.status == 200 ? jsonBody(r) : std::nullopt;
    const std::string status = j && j->is_object() && j->contains("status") && (*j)["status"].is_string()
                                   ? (*j)["status"].get<std::string>()
                                   : "";
    if (status == "verified") {
        // The total is accepted under either of two keys, "total" first.
        const std::optional<int> total = intField(*j, "total") ? intField(*j, "total") : intField(*j, "of");
        const std::string rank = rankText(intField(*j, "rank"), total);
        latest_.text = rank.empty() ? "verified" : "verified, " + rank;
        log_->info("leaderboard: ride " + latest_.ride + " " + latest_.text);
        boards_[latest_.level].fetched = {};  // the board has changed
        return;
    }
    if (status == "refused") {
        const std::string why = leaderboardReason(r);
        // The poll itself succeeded, so a bare "HTTP 200" from leaderboardReason() would mislead
        // as the reason for a refusal.
        latest_.text = "refused: " + (why.rfind("HTTP ", 0) == 0 ? std::string("no reason given") : why);
        log_->error("leaderboard: ride " + latest_.ride + " " + latest_.text);
        return;
    }
    // polls already counts the one just answered, so it is the index of the next wait: after the
    // first poll, kPollWaits[1], one second. After the sixth the polling stops.
    if (latest_.polls < kPolls) pollAt_ = Clock::now() + seconds(kPollWaits[latest_.polls]);
}

// ---- boards --------------------------------------------------------------------------------

const LevelBoard& Leaderboard::board(int level) const {
    // One shared empty board lets this return a reference without adding a slot for a level nobody
    // has asked about.
    static const LevelBoard offline;
    const auto it = boards_.find(level);
    return !online() || it == boards_.end() ? offline : it->second.board;
}

void Leaderboard::requestBoard(int level) {
    if (!online() || level < 0) return;
    BoardSlot& slot = boards_[level];
    // Answers are still due; a second round would upset the count that boardDone() takes down.
    if (slot.waiting > 0) return;
    // A board that failed is asked again only after a while: level selection asks every frame.
    const auto age = Clock::now() - slot.fetched;
    if (slot.board.state == LevelBoard::State::Ready && age < kBoardFresh) return;
    if (slot.board.state == LevelBoard::State::Failed && age < kFailedBoardWait) return;
    // A board that is already Ready stays so while it is refreshed, so the old list remains on
    // show.
    if (slot.board.state != LevelBoard::State::Ready) slot.board.state = LevelBoard::State::Loading;
    const std::string n = std::to_string(level);
    slot.waiting = 1;
    http_->send(request("GET", "/v1/levels/" + n + "/top?n=10"),
                [this, level](const HttpResponse& r) { topAnswered(level, r); });
    if (const LeaderboardAccount* a = account()) {
        // The rank can only be asked for a registered player. With both requests out, boardDone()
        // has to run twice before the board is finished.
        slot.waiting = 2;
        http_->send(request("GET", "/v1/players/" + a->id + "/rank?level=" + n),
                    [this, level](const HttpResponse& r) { rankAnswered(level, r); });
    }
}

void Leaderboard::topAnswered(int level, const HttpResponse& r) {
    BoardSlot& slot = boards_[level];
    LevelBoard& b = slot.board;
    std::optional<Json> j = r.status == 200 ? jsonBody(r) : std::nullopt;
    // The list may come bare or under "top". The explicit Json makes a copy first, because the
    // source is part of the value being replaced.
    if (j && j->is_object() && j->contains("top")) j = Json((*j)["top"]);
    slot.topFailed = !j || !j->is_array();
    // The old entries are kept on failure; only the error and, in boardDone(), the state change.
    if (slot.topFailed) {
        b.error = r.status == 200 ? "the server's answer is not a list" : leaderboardReason(r);
    } else {
        b.top.clear();
        for (const Json& e : *j) {
            if (b.top.size() == 10) break;
            if (std::optional<LeaderboardEntry> entry = entryOf(e)) {
                // Entries without a rank are numbered by position: after two accepted entries the
                // next gets 3.
                if (entry->rank == 0) entry->rank = static_cast<int>(b.top.size()) + 1;
                b.top.push_back(std::move(*entry));
            }
        }
        b.error.clear();
    }
    boardDone(level);
}

void Leaderboard::rankAnswered(int level, const HttpResponse& r) {
    LevelBoard& b = boards_[level].board;
    const std::optional<Json> j = r.status == 200 ? jsonBody(r) : std::nullopt;
    // A failed rank request clears rank, total and rival but does not fail the board, which
    // depends on the list alone.
    b.rank = j ? intField(*j, "rank") : std::nullopt;
    b.total = j ? intField(*j, "total") : std::nullopt;
    b.rival.reset();
    // b.rank can only be set when the reply was an object, so reading further keys from it is
    // valid here.
    if (b.rank && j->contains("neighbours") && (*j)["neighbours"].is_array()) {
        std::vector<LeaderboardEntry> around;
        for (const Json& e : (*j)["neighbours"])
            if (std::optional<LeaderboardEntry> entry = entryOf(e)) around.push_back(std::move(*entry));
        // The rival is the neighbour exactly one rank above: for rank 5, the entry ranked 4. It
        // needs a ride id, as its replay is fetched by that.
        for (const LeaderboardEntry& e : around)
            if (e.rank == *b.rank - 1 && !e.ride.empty()) b.rival = e;
    }
    boardDone(level);
}

void Leaderboard::boardDone(int level) {
    BoardSlot& slot = boards_[level];
    // Runs once for each answer and lets only the last one through, in whichever order they
    // arrive.
    if (--slot.waiting > 0) return;
    // Ready once the rank has come too, so the board never shows a rank that is still on its way.
    slot.board.state = slot.topFailed ? LevelBoard::State::Failed : LevelBoard::State::Ready;
    slot.fetched = Clock::now();
    if (slot.board.rival) {
        fetchRivalGhost(level);
    } else if (slot.board.rank == 1) {
        std::error_code ec;  // nobody above: no rival rides along
        std::filesystem::remove(rivalGhost(level), ec);
    }
}

// ---- rivals' ghosts ------------------------------------------------------------------------

std::filesystem::path Leaderboard::rivalGhost(int level) const {
    if (!online() || config_.ghostDir.empty()) return {};
    return config_.ghostDir / ("rival-level-" + std::to_string(level) + ".json");
}

// The rival's replay is kept by ride id, so each rival is downloaded and ridden once.
void Leaderboard::fetchRivalGhost(int level) {
    const LevelBoard& b = boards_[level].board;
    // One ghost is made at a time. A request that comes meanwhile is not queued; the level's next
    // finished board asks again.
    if (!ghostMaker_ || ghostJob_ || !b.rival || config_.ghostDir.empty()) return;
    const std::string ride = b.rival->ride;
    // Rides whose ghost could not be had are remembered, so they are not downloaded again with
    // each refreshed board.
    if (ghostless_.count(ride)) return;
    const std::filesystem::path replay = config_.ghostDir / ("rival-ride-" + ride + ".json");
    const std::filesystem::path made = config_.ghostDir / ("rival-ride-" + ride + ".ghost.json");
    std::error_code ec;
    // A ghost made earlier, perhaps in another run, is copied to the level's file without a
    // download.
    if (std::filesystem::exists(made, ec)) {
        std::filesystem::copy_file(made, rivalGhost(level), std::filesystem::copy_options::overwrite_existing, ec);
        return;
    }
    HttpRequest r = request("GET", "/v1/rides/" + ride + "/replay");
    r.maxReplyBytes = kMaxGhostReplayBytes;
    // Set before the request goes out, which marks the slot as taken. Its result stays without a
    // task until the replay has been written.
    ghostJob_ = GhostJob{level, ride, made, rivalGhost(level), {}};
    http_->send(r, [this, replay, made](const HttpResponse& res) {
        if (res.status != 200) {
            log_->error("leaderboard: the rival's ride cannot be downloaded: " + leaderboardReason(res));
            // Only an answer from the server rules the ride out; after a lost connection it may be
            // tried again.
            if (res.reached()) ghostless_.insert(ghostJob_->ride);
            ghostJob_.reset();
            return;
        }
        std::error_code e;
        std::filesystem::create_directories(replay.parent_path(), e);
        {
            // The stream closes at the end of this block, so the replay is complete on disk before
            // ghostMaker_ is given its path.
            std::ofstream out(replay, std::ios::binary | std::ios::trunc);
            out << res.body;
            if (!out.flush()) {
                log_->error("leaderboard: " + replay.string() + ": cannot be written");
                ghostJob_.reset();
                return;
            }
        }
        // Playing a ride through takes time, so it runs on its own thread and frame() checks for
        // the end.
        ghostJob_->result = std::async(std::launch::async, ghostMaker_, replay, made);
    });
}

void Leaderboard::ghostMade() {
    // An empty string means success. This get() does not wait, because frame() calls here only
    // once the result is ready.
    const std::string error = ghostJob_->result.get();
    if (error.empty()) {
        std::error_code ec;
        std::filesystem::copy_file(ghostJob_->made, ghostJob_->kept, std::filesystem::copy_options::overwrite_existing,
                                   ec);
        if (ec)
            log_->error("leaderboard: " + ghostJob_->kept.string() + ": cannot be written (" + ec.message() + ")");
        else
            log_->info("leaderboard: the rival's ghost of level " + std::to_string(ghostJob_->level) + " is ready");
    } else {
        log_->error("leaderboard: the rival's ghost cannot be made: " + error);
        ghostless_.insert(ghostJob_->ride);
    }
    ghostJob_.reset();
}

// ---- frames --------------------------------------------------------------------------------

void Leaderboard::frame() {
    // Without a configured server there is no client, and the frame costs nothing.
    if (!http_) return;
    // Delivered before the timers are checked, so a timer changed by an answer is seen in the same
    // frame.
    http_->deliver();
    const Clock::time_point now = Clock::now();
    if (pollAt_ && now >= *pollAt_) poll();
    if (retryAt_ && now >= *retryAt_) pump();
    // valid() is false while the replay is still downloading, and waiting on such a future is
    // undefined. The zero wait only asks whether it is done.
    if (ghostJob_ && ghostJob_->result.valid() &&
        ghostJob_->result.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        ghostMade();
}

bool Leaderboard::finish(std::chrono::milliseconds limit) {
    if (!http_) return true;
    // A pending status question is dropped, so that only requests already under way take up the
    // time limit.
    pollAt_.reset();
    return http_->finish(limit);
}
