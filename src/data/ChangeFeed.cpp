/*
 * Listens on a PostgreSQL notification channel and calls back when another session announces a
 * change. The ODBC connection string is translated into libpq parameters, and ChangeFeed uses them
 * to connect, issue LISTEN and collect the notices. ChangeWatch drives a feed from the GLib main
 * loop: TryConnect starts a connection, Advance repeats until the feed listens, and OnReadable
 * then passes notices to Arrived, which merges a burst into one call of Fire. Failures end in
 * Lost, which drops the connection and schedules the next TryConnect. Its callbacks hold a plain
 * pointer to the ChangeWatch, so its sources must be gone before it is destroyed.
 */
#include "ChangeFeed.h"

#include <glib-unix.h>
#include <glib.h>
#include <libpq-fe.h>
#include <odbcinst.h>

#include <poll.h>

#include <algorithm>

#include "DbSession.h"
#include "platform/LoadedLibrary.h"
#include "Value.h"

namespace vexlo {

namespace {
// "A=1;B={x;y}}z}" -> (A, 1), (B, x;y}z): ODBC's attribute syntax.
std::vector<std::pair<std::string, std::string>> OdbcAttributes(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t i = 0;
    while (i < text.size()) {
        // Text without a further "=" ends the parse, so a trailing semicolon or a stray word adds
        // nothing.
        const size_t eq = text.find('=', i);
        if (eq == std::string_view::npos) break;
        std::string key(text.substr(i, eq - i));
        // Blanks are trimmed from the key only; a value keeps its own. A key of nothing but blanks
        // becomes empty here and its pair is dropped below.
        key.erase(0, key.find_first_not_of(" \t"));
        key.erase(key.find_last_not_of(" \t") + 1);
        std::string value;
        size_t j = eq + 1;
        if (j < text.size() && text[j] == '{') {
            // Braced: everything up to the closing brace, "}}" being one brace.
            for (++j; j < text.size(); ++j) {
                if (text[j] == '}') {
                    if (j + 1 < text.size() && text[j + 1] == '}') {
                        value += '}';
                        ++j;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += text[j];
            }
            // Whatever stands between the closing brace and the next semicolon is skipped. With no
            // semicolon left, find gives npos and min turns it into the end of the text, which
            // ends the outer loop.
            j = std::min(text.find(';', j), text.size());
        } else {
            const size_t end = std::min(text.find(';', j), text.size());
            value = std::string(text.substr(j, end - j));
            j = end;
        }
        if (!key.empty()) out.emplace_back(std::move(key), std::move(value));
        i = j + 1;
    }
    return out;
}

// The libpq keyword of an ODBC (psqlODBC) attribute name.
const char* LibpqKeyword(const std::string& odbcKey) {
    // Several ODBC names lead to one libpq keyword, so duplicates can be recognised only after
    // translation. The result is null for a name outside the table, and LibpqParameters leaves
    // that attribute out because libpq rejects a connection that has an unknown option.
    struct Name {
        const char* odbc;
        const char* libpq;
    };
    static constexpr Name kNames[] = {
        {"Server", "host"},       {"Servername", "host"}, {"Host", "host"},
        {"Port", "port"},         {"Database", "dbname"}, {"DBQ", "dbname"},
        {"UID", "user"},          {"Username", "user"},   {"User", "user"},
        {"PWD", "password"},      {"Password", "password"},
        {"sslmode", "sslmode"},   {"sslrootcert", "sslrootcert"},
        {"sslcert", "sslcert"},   {"sslkey", "sslkey"},
    };
    for (const Name& n : kNames)
        if (EqualsNoCase(n.odbc, odbcKey)) return n.libpq;
    return nullptr;
}

// The attributes a registered data source keeps, under psqlODBC's names.
std::vector<std::pair<std::string, std::string>> DataSourceAttributes(const std::string& dsn) {
    std::vector<std::pair<std::string, std::string>> out;
    // Lets the lookup search both the user's and the system's data sources.
    SQLSetConfigMode(ODBC_BOTH_DSN);
    for (const char* key : {"Servername", "Port", "Database", "Username", "Password", "SSLmode"}) {
        char value[1024] = {0};
        SQLGetPrivateProfileString(dsn.c_str(), key, "", value, sizeof value, "ODBC.INI");
        // The default is an empty text, so a missing key and an empty one look the same and
        // neither is passed on.
        if (value[0]) out.emplace_back(key, value);
    }
    return out;
}

}  // namespace

// Gives each libpq keyword at most once, the first value found winning. If the string is
// "DSN=main;Server=b" and the source registers Servername a and Port 5433, the result is host=b,
// port=5433.
std::vector<std::pair<std::string, std::string>> LibpqParameters(std::string_view odbcConnectionString) {
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<std::pair<std::string, std::string>> registered;
    for (auto& [key, value] : OdbcAttributes(odbcConnectionString)) {
        // Kept apart until the loop ends, so the place of DSN within the string does not matter.
        // If DSN occurs twice, the later source replaces the earlier one.
        if (EqualsNoCase(key, "DSN")) registered = DataSourceAttributes(value);
        else attributes.emplace_back(key, value);
    }
    // The string's own attributes win over the data source's.
    attributes.insert(attributes.end(), registered.begin(), registered.end());
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [key, value] : attributes) {
        const char* keyword = LibpqKeyword(key);
        if (!keyword) continue;
        const bool known = std::any_of(out.begin(), out.end(), [&](const auto& p) { return p.first == keyword; });
        if (!known) out.emplace_back(keyword, value);
    }
    return out;
}

// --- libpq, loaded when a feed first connects --------------------------------------

namespace {

// Only a program on a shared server listens, so libpq is loaded by name when
// a feed first connects instead of being linked: linked, it would load with
// its TLS, LDAP and SASL libraries at every start.
struct Libpq {
    // decltype takes only the types from the header and creates no link-time reference to libpq.
    // The list in Pq() follows the order of these members and has to keep following it; a function
    // added here also belongs in LibpqLoaded.
    decltype(&::PQbackendPID) PQbackendPID = nullptr;
    decltype(&::PQclear) PQclear = nullptr;
    decltype(&::PQconnectPoll) PQconnectPoll = nullptr;
    decltype(&::PQconnectStartParams) PQconnectStartParams = nullptr;
    decltype(&::PQconsumeInput) PQconsumeInput = nullptr;
    decltype(&::PQerrorMessage) PQerrorMessage = nullptr;
    decltype(&::PQescapeIdentifier) PQescapeIdentifier = nullptr;
    decltype(&::PQexec) PQexec = nullptr;
    decltype(&::PQfinish) PQfinish = nullptr;
    decltype(&::PQfreemem) PQfreemem = nullptr;
    decltype(&::PQnotifies) PQnotifies = nullptr;
    decltype(&::PQresultStatus) PQresultStatus = nullptr;
    decltype(&::PQsetnonblocking) PQsetnonblocking = nullptr;
    decltype(&::PQsocket) PQsocket = nullptr;
    decltype(&::PQstatus) PQstatus = nullptr;
};

const Libpq& Pq() {
    // Both statics are set up once, on the first call, the library before the functions taken from
    // it. The outcome, a failed load included, stays for the rest of the process.
    static const platform::LoadedLibrary library("libpq.so.5");
    static const Libpq functions{
        VEXLO_LOADED_FUNCTION(library, PQbackendPID),
        VEXLO_LOADED_FUNCTION(library, PQclear),
        VEXLO_LOADED_FUNCTION(library, PQconnectPoll),
        VEXLO_LOADED_FUNCTION(library, PQconnectStartParams),
        VEXLO_LOADED_FUNCTION(library, PQconsumeInput),
        VEXLO_LOADED_FUNCTION(library, PQerrorMessage),
        VEXLO_LOADED_FUNCTION(library, PQescapeIdentifier),
        VEXLO_LOADED_FUNCTION(library, PQexec),
        VEXLO_LOADED_FUNCTION(library, PQfinish),
        VEXLO_LOADED_FUNCTION(library, PQfreemem),
        VEXLO_LOADED_FUNCTION(library, PQnotifies),
        VEXLO_LOADED_FUNCTION(library, PQresultStatus),
        VEXLO_LOADED_FUNCTION(library, PQsetnonblocking),
        VEXLO_LOADED_FUNCTION(library, PQsocket),
        VEXLO_LOADED_FUNCTION(library, PQstatus),
    };
    return functions;
}

// One missing function counts as no library at all. StartConnect checks this before it creates a
// connection, which is why code that holds a conn_ calls through Pq() without testing pointers.
bool LibpqLoaded() {
    const Libpq& f = Pq();
    return f.PQbackendPID && f.PQclear && f.PQconnectPoll && f.PQconnectStartParams && f.PQconsumeInput && f.PQerrorMessage && f.PQescapeIdentifier && f.PQexec && f.PQfinish && f.PQfreemem && f.PQnotifies && f.PQresultStatus && f.PQsetnonblocking && f.PQsocket && f.PQstatus;
}

}  // namespace

// --- the feed ------------------------------------------------------------------------

struct ChangeFeed::Connection {
    // Owned by this struct: libpq wants PQfinish even for a connection that failed, and the
    // destructor covers every early return.
    PGconn* pg = nullptr;
    ~Connection() {
        if (pg) Pq().PQfinish(pg);
    }
};

ChangeFeed::ChangeFeed(std::string odbcConnectionString, std::string channel)
    : connectionString_(std::move(odbcConnectionString)), channel_(std::move(channel)) {}

// Defaulted here because Connection is complete only in this file, and destroying it needs the
// full type.
ChangeFeed::~ChangeFeed() = default;

// Only begins the connection; true means that ContinueConnect has to be called until it gives
// Listening or Failed. A previous connection is dropped first, even when the new attempt fails.
bool ChangeFeed::StartConnect() {
    Disconnect();
    if (!LibpqLoaded()) {
        lastError_ = "the PostgreSQL client library (libpq.so.5) could not be loaded";
        return false;
    }
    auto parameters = LibpqParameters(connectionString_);
    parameters.emplace_back("connect_timeout", "5");
    parameters.emplace_back("application_name", "vexlo change feed");
    // These arrays point into the strings of `parameters`, which must not change from here until
    // libpq has been called. The null entries added below mark the end for libpq.
    std::vector<const char*> keywords, values;
    for (const auto& [k, v] : parameters) {
        keywords.push_back(k.c_str());
        values.push_back(v.c_str());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    auto conn = std::make_unique<Connection>();
    conn->pg = Pq().PQconnectStartParams(keywords.data(), values.data(), 0);
    if (!conn->pg || Pq().PQstatus(conn->pg) == CONNECTION_BAD) {
        // The message belongs to the connection, so it is copied before `conn` goes out of scope
        // and frees it. A null connection has no message to ask for.
        lastError_ = conn->pg ? Pq().PQerrorMessage(conn->pg) : "out of memory";
        return false;
    }
    conn_ = std::move(conn);
    listening_ = false;
    return true;
}

// Takes one step and says which socket event to wait for before the next call. On failure the
// connection is already released, so the caller must not go on using its socket.
ChangeFeed::Step ChangeFeed::ContinueConnect() {
    if (!conn_) return Step::Failed;
    if (listening_) return Step::Listening;
    switch (Pq().PQconnectPoll(conn_->pg)) {
        case PGRES_POLLING_READING: return Step::WaitToRead;
        case PGRES_POLLING_WRITING: return Step::WaitToWrite;
        case PGRES_POLLING_OK: break;
        default:
            lastError_ = Pq().PQerrorMessage(conn_->pg);
            conn_.reset();
            return Step::Failed;
    }
    // Connected: one short statement on a server that just answered.
    char* channel = Pq().PQescapeIdentifier(conn_->pg, channel_.c_str(), channel_.size());
    // Quoting keeps the channel's exact spelling; unquoted, the server would fold it to lower
    // case, and the exact comparison in Read could miss its notices.
    PGresult* result = channel ? Pq().PQexec(conn_->pg, (std::string("LISTEN ") + channel).c_str()) : nullptr;
    if (channel) Pq().PQfreemem(channel);
    const bool listening = result && Pq().PQresultStatus(result) == PGRES_COMMAND_OK;
    if (result) Pq().PQclear(result);
    if (!listening) {
        lastError_ = Pq().PQerrorMessage(conn_->pg);
        conn_.reset();
        return Step::Failed;
    }
    Pq().PQsetnonblocking(conn_->pg, 1);
    listening_ = true;
    lastError_.clear();
    return Step::Listening;
}

// The waiting counterpart of ChangeWatch's steps. The ten seconds apply to each wait, not to the
// whole connection, and the socket is asked for anew each round because libpq may change it while
// connecting.
bool ChangeFeed::Connect() {
    if (!StartConnect()) return false;
    for (;;) {
        const Step step = ContinueConnect();
        if (step == Step::Listening) return true;
        if (step == Step::Failed) return false;
        pollfd wait{Socket(), static_cast<short>(step == Step::WaitToRead ? POLLIN : POLLOUT), 0};
        if (poll(&wait, 1, 10000) <= 0) {
            lastError_ = "the server did not answer";
            conn_.reset();
            return false;
        }
    }
}

// listening_ keeps its old value here, so code must test conn_ before it; StartConnect clears the
// flag for the next connection.
void ChangeFeed::Disconnect() { conn_.reset(); }

// PQstatus reports what libpq has noticed so far and sends nothing, so a broken line shows only
// after a read has met it.
bool ChangeFeed::IsConnected() const { return conn_ && listening_ && Pq().PQstatus(conn_->pg) == CONNECTION_OK; }

int ChangeFeed::Socket() const { return conn_ ? Pq().PQsocket(conn_->pg) : -1; }

int ChangeFeed::BackendPid() const { return conn_ ? Pq().PQbackendPID(conn_->pg) : 0; }

// Appends to `changedTables` without clearing it. False means there is no listening connection,
// either because there was none or because it has just been dropped; lastError_ is set in the
// second case.
bool ChangeFeed::Read(std::vector<std::string>& changedTables) {
    if (!conn_ || !listening_) return false;
    if (!Pq().PQconsumeInput(conn_->pg) || Pq().PQstatus(conn_->pg) != CONNECTION_OK) {
        lastError_ = Pq().PQerrorMessage(conn_->pg);
        conn_.reset();
        return false;
    }
    // One read can bring several notices, so the queue is emptied before returning to the main
    // loop; otherwise the rest would wait until the socket became readable again.
    while (PGnotify* n = Pq().PQnotifies(conn_->pg)) {
        // be_pid is the server process that sent the notice; those of the program's own sessions
        // are skipped, so its own saves do not come back as changes. A notice without payload
        // counts as an empty name.
        if (!DbSession::IsOwnServerSession(n->be_pid) && channel_ == n->relname)
            changedTables.emplace_back(n->extra ? n->extra : "");
        Pq().PQfreemem(n);
    }
    return true;
}

// --- watching it from the main loop ------------------------------------------------------

ChangeWatch::ChangeWatch(std::string odbcConnectionString, std::function<void()> changed)
    : ChangeWatch(std::move(odbcConnectionString), std::move(changed), Timing{}) {}

ChangeWatch::ChangeWatch(std::string odbcConnectionString, std::function<void()> changed, Timing timing,
                         std::string channel)
    : feed_(std::move(odbcConnectionString), std::move(channel)),
      changed_(std::move(changed)),
      timing_(timing),
      nextRetry_(timing.firstRetry) {
    TryConnect();
}

ChangeWatch::~ChangeWatch() {
    // All four sources carry a pointer to this object or its members, so a source left behind
    // would run on freed memory. The descriptor's source goes while feed_ still holds the socket
    // open.
    StopWatching();
    StopTimer(connectTimeout_);
    StopTimer(quietSource_);
    StopTimer(retrySource_);
}

void ChangeWatch::StopTimer(unsigned& source) {
    // The id is cleared along with the source, since GLib complains about removing an id that no
    // longer exists.
    if (source) g_source_remove(source);
    source = 0;
}

// Runs `step` once after `wait`. `source` must be a member that lives as long as the watch and
// holds no running timer, because its id is overwritten.
void ChangeWatch::After(std::chrono::milliseconds wait, unsigned& source, void (ChangeWatch::*step)()) {
    struct Call {
        ChangeWatch* watch;
        unsigned* source;
        void (ChangeWatch::*step)();
    };
    source = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(wait.count()),
        +[](gpointer data) -> gboolean {
            // The id is cleared before the step runs, so the step can arm the same timer again.
            // Lost depends on this: when a retry fails at once, a non-zero retrySource_ would make
            // it return without scheduling another. GLib frees the Call through the destroy
            // function, whether the timer ran or was removed.
            const auto* call = static_cast<Call*>(data);
            *call->source = 0;
            (call->watch->*call->step)();
            return G_SOURCE_REMOVE;
        },
        new Call{this, &source, step}, +[](gpointer data) { delete static_cast<Call*>(data); });
}

void ChangeWatch::StopWatching() {
    if (fdSource_) g_source_remove(fdSource_);
    fdSource_ = 0;
}

void ChangeWatch::TryConnect() {
    ++attempts_;
    if (!feed_.StartConnect()) {
        Lost();
        return;
    }
    // A server that never answers is given up after a while.
    After(std::chrono::duration_cast<std::chrono::milliseconds>(timing_.connectLimit), connectTimeout_, &ChangeWatch::Lost);
    // Comes after the time limit is armed, because this call can already succeed or fail, and both
    // ways stop that timer. Armed afterwards, it would later cut a listening connection.
    Advance();
}

void ChangeWatch::Advance() {
    // The connection is made step by step as its socket is ready, so that
    // the main loop never waits for the server.
    StopWatching();
    const ChangeFeed::Step step = feed_.ContinueConnect();
    if (step == ChangeFeed::Step::Failed) {
        Lost();
        return;
    }
    const bool listening = step == ChangeFeed::Step::Listening;
    // Hang-up and error are watched as well, so a broken connection wakes the callback even when
    // no data arrives.
    const auto condition = listening || step == ChangeFeed::Step::WaitToRead ? G_IO_IN : G_IO_OUT;
    // A fresh source for each step, as both the socket and the awaited direction can change.
    // Advance removes the source that is calling it, so the "continue" it returns then has no
    // effect.
    fdSource_ = g_unix_fd_add(
        feed_.Socket(), static_cast<GIOCondition>(condition | G_IO_HUP | G_IO_ERR),
        listening ? +[](gint, GIOCondition, gpointer self) -> gboolean {
            static_cast<ChangeWatch*>(self)->OnReadable();
            return G_SOURCE_CONTINUE;
        }
                  : +[](gint, GIOCondition, gpointer self) -> gboolean {
                        static_cast<ChangeWatch*>(self)->Advance();
                        return G_SOURCE_CONTINUE;
                    },
        this);
    if (!listening) return;
    StopTimer(connectTimeout_);
    // Only a connection that listens resets the delay; one that gets no further than connecting
    // keeps backing off.
    nextRetry_ = timing_.firstRetry;
    // Saves made while the server was out of reach were never announced.
    if (everConnected_) Arrived();
    everConnected_ = true;
}

void ChangeWatch::Lost() {
    StopWatching();
    StopTimer(connectTimeout_);
    feed_.Disconnect();
    // At most one retry is pending, however many failures are reported meanwhile.
    if (retrySource_) return;
    // Tried again later, less often each time, so a server that is away is
    // not flooded with attempts.
    const auto wait = nextRetry_;
    // With a first delay of 1 s and a limit of 10 s, the waits are 1, 2, 4, 8, 10 and then 10 s
    // again.
    nextRetry_ = std::min(nextRetry_ * 2, timing_.lastRetry);
    After(wait, retrySource_, &ChangeWatch::TryConnect);
}

void ChangeWatch::OnReadable() {
    std::vector<std::string> tables;
    const bool alive = feed_.Read(tables);
    // Only the fact that something changed is passed on; the callback takes no table names.
    if (!tables.empty()) Arrived();
    if (!alive) {
        // The source goes with the socket; this call returns to GLib, which
        // must not touch the removed source again: it is removed here and
        // GLib's "continue" is harmless for a destroyed source.
        Lost();
    }
}

void ChangeWatch::Arrived() {
    const auto now = std::chrono::steady_clock::now();
    // Marks the first notice of a burst and stays fixed while later ones restart the quiet timer,
    // so a steady stream cannot postpone the callback for ever.
    if (!burstStart_) burstStart_ = now;
    StopTimer(quietSource_);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*burstStart_ + timing_.longest - now);
    // With a quiet time of 300 ms and a longest wait of 1000 ms, a notice 200 ms into the burst
    // waits the full 300 ms, while one at 900 ms waits only the 100 ms left. Past the limit the
    // wait is 0, not negative.
    const auto wait = std::max(std::chrono::milliseconds(0), std::min(timing_.quiet, left));
    After(wait, quietSource_, &ChangeWatch::Fire);
}

void ChangeWatch::Fire() {
    // Cleared before the callback, so a notice that arrives from then on starts a burst with its
    // own time limit.
    burstStart_.reset();
    if (changed_) changed_();
}

}  // namespace vexlo
