// Admin sessions: tokens are random, valid for their lifetime only, end on log-out or a
// password change, and the number kept is bounded with the oldest going first.
#include "net/admin/admin_sessions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TClock = TAdminSessions::TClock;

TEST(AdminSessions, TokenIsValidForItsLifetimeOnly) {
  TAdminSessions sessions;
  const TClock::time_point t0 = TClock::now();
  const TAdminSessions::TSession s = sessions.Open(t0);
  EXPECT_EQ(s.Token.size(), 43u);
  EXPECT_EQ(
      s.Token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
      std::string::npos)
      << s.Token;
  EXPECT_EQ(s.Expires, t0 + 8h);
  struct TCase {
    std::string Token;
    TClock::duration After;
    bool Valid;
  };
  std::string changed = s.Token;
  changed.back() = changed.back() == 'A' ? 'B' : 'A';
  const TCase cases[] = {
      {s.Token, 0s, true},        {s.Token, 8h - 1s, true},
      {changed, 1s, false},       {s.Token.substr(0, 42), 1s, false},
      {s.Token + "A", 1s, false}, {"", 1s, false},
      {s.Token, 8h, false},  // expired: dropped
      {s.Token, 1s, false},  // and stays gone even with an earlier clock
  };
  for (const TCase& c : cases)
    EXPECT_EQ(sessions.Check(c.Token, t0 + c.After), c.Valid) << c.Token << " +" << c.After.count();
  EXPECT_EQ(sessions.Count(), 0u);
}

TEST(AdminSessions, LogOutPasswordChangeAndTheBound) {
  TAdminSessions sessions;
  const TClock::time_point t0 = TClock::now();
  std::vector<std::string> tokens;
  std::set<std::string> distinct;
  for (size_t i = 0; i < TAdminSessions::kMaxSessions; ++i) {
    tokens.push_back(sessions.Open(t0 + std::chrono::seconds(i)).Token);
    distinct.insert(tokens.back());
  }
  EXPECT_EQ(distinct.size(), tokens.size());
  // One more: the oldest session ends, the others stay.
  const std::string newest = sessions.Open(t0 + 1h).Token;
  EXPECT_EQ(sessions.Count(), TAdminSessions::kMaxSessions);
  EXPECT_FALSE(sessions.Check(tokens[0], t0 + 1h));
  EXPECT_TRUE(sessions.Check(tokens[1], t0 + 1h));
  EXPECT_TRUE(sessions.Check(newest, t0 + 1h));

  EXPECT_TRUE(sessions.Close(tokens[1]));
  EXPECT_FALSE(sessions.Close(tokens[1]));
  EXPECT_FALSE(sessions.Check(tokens[1], t0 + 1h));
  EXPECT_TRUE(sessions.Check(tokens[2], t0 + 1h));

  sessions.CloseAll();
  EXPECT_FALSE(sessions.Check(newest, t0 + 1h));
  EXPECT_EQ(sessions.Count(), 0u);
}

// Log-ins and checks from the network loop's threads at once.
TEST(AdminSessions, ConcurrentUse) {
  TAdminSessions sessions;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        const std::string token = sessions.Open().Token;
        if (!sessions.Check(token)) failures.fetch_add(1);  // 4 live at most: none evicted
        sessions.Close(token);
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_LE(sessions.Count(), TAdminSessions::kMaxSessions);
}

}  // namespace
