#pragma once
// Saves made on other desks, as they happen. On a shared PostgreSQL server
// every table has a statement trigger that sends a notification on one
// channel after each committed write, naming the table; a connection of its
// own (through libpq: the ODBC driver does not pass notifications on)
// listens on that channel. Notifications of the program's own connections
// are left out: the pages already show what they saved.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ChangeTriggers.h"

namespace vexlo {

class DbSession;

// The libpq connection keywords of an ODBC connection string (Server, Port,
// Database, UID, PWD, sslmode and their other spellings; the attributes of
// a registered data source named by DSN fill what the string leaves out).
// Values may be braced ("PWD={a;b}"). Unknown keys are left out.
std::vector<std::pair<std::string, std::string>> LibpqParameters(std::string_view odbcConnectionString);

// One listening connection.
class ChangeFeed {
public:
    explicit ChangeFeed(std::string odbcConnectionString, std::string channel = kChangeChannel);
    ~ChangeFeed();
    ChangeFeed(const ChangeFeed&) = delete;
    ChangeFeed& operator=(const ChangeFeed&) = delete;

    // Connects and listens, waiting for the server; false (LastError() says
    // why) when it cannot be reached or refuses.
    bool Connect();
    // The same without waiting: StartConnect, then ContinueConnect each time
    // the socket is ready as the step says, until Listening or Failed.
    enum class Step { WaitToRead, WaitToWrite, Listening, Failed };
    bool StartConnect();
    Step ContinueConnect();
    void Disconnect();
    [[nodiscard]] bool IsConnected() const;
    // The connection's socket, to wait on; -1 when not connected.
    [[nodiscard]] int Socket() const;
    // This connection's own server session.
    [[nodiscard]] int BackendPid() const;
    // Reads what arrived without waiting: the tables other sessions changed,
    // in order, repeats kept. False when the connection was lost.
    bool Read(std::vector<std::string>& changedTables);
    [[nodiscard]] const std::string& LastError() const { return lastError_; }

private:
    struct Connection;
    std::string connectionString_;
    std::string channel_;
    std::unique_ptr<Connection> conn_;
    bool listening_ = false;
    std::string lastError_;
};

// Watches a feed from the GLib main loop, which never waits for the server
// (the connection is made step by step as its socket is ready): a burst of
// notifications becomes one call of `changed`, made once the burst has been
// quiet for `quiet` (and at most `longest` after its first notification). A
// lost connection, or an attempt the server leaves unanswered for
// `connectLimit`, is tried again after 1 s, doubling up to 60 s; once it is
// back, `changed` is called once, as saves made meanwhile were not seen.
class ChangeWatch {
public:
    struct Timing {
        std::chrono::milliseconds quiet{200};
        std::chrono::milliseconds longest{1000};
        std::chrono::milliseconds firstRetry{1000};
        std::chrono::milliseconds lastRetry{60000};
        std::chrono::milliseconds connectLimit{10000};
    };
    ChangeWatch(std::string odbcConnectionString, std::function<void()> changed);
    ChangeWatch(std::string odbcConnectionString, std::function<void()> changed, Timing timing,
                std::string channel = kChangeChannel);
    ~ChangeWatch();
    ChangeWatch(const ChangeWatch&) = delete;
    ChangeWatch& operator=(const ChangeWatch&) = delete;

    [[nodiscard]] bool IsConnected() const { return feed_.IsConnected(); }
    [[nodiscard]] const ChangeFeed& Feed() const { return feed_; }
    // Connection attempts made so far (the first included).
    [[nodiscard]] int Attempts() const { return attempts_; }

private:
    void TryConnect();
    void Advance();
    void Lost();
    void OnReadable();
    void Arrived();
    void Fire();
    void StopWatching();
    void StopTimer(unsigned& source);
    // Runs `step` once after `wait`; `source` names the timer until it fires.
    void After(std::chrono::milliseconds wait, unsigned& source, void (ChangeWatch::*step)());

    ChangeFeed feed_;
    std::function<void()> changed_;
    Timing timing_;
    unsigned fdSource_ = 0;
    unsigned quietSource_ = 0;
    unsigned retrySource_ = 0;
    unsigned connectTimeout_ = 0;
    std::chrono::milliseconds nextRetry_;
    std::optional<std::chrono::steady_clock::time_point> burstStart_;
    int attempts_ = 0;
    bool everConnected_ = false;
};

}  // namespace vexlo
