// Page events in the real program: a listener belongs to the document and
// frame that registered it, goes with that document, and each event reaches
// exactly the handlers registered for it, once.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/e2e_fixture.hpp"

namespace velmor::testing {
namespace {

// Every document logs what its handlers receive as "listened<-received"; the
// top document collects the logs of the documents that name themselves and
// reports them when its "end" handler runs. Events are delivered in the order
// they were emitted, so "end" comes after every event emitted before it.
const std::string kEventHelpers = R"(<script>
window.received = [];
if (window === top) window.logs = {};
function logAs(name) { top.logs[name] = window.received; }
function listenLogged(name) {
  return window.velmor.event.listen(name, (message) => window.received.push(name + '<-' + message.event));
}
function reportOnEnd() {
  return window.velmor.event.listen('end', () => report('logs', window.logs));
}
async function emitThenEnd(names) {
  for (const name of names) await window.velmor.event.emit(name, null);
  await window.velmor.event.emit('end', null);
}
function addFrame(src) {
  const frame = document.createElement('iframe');
  frame.src = src;
  document.body.appendChild(frame);
}
</script>)";

struct EventCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> pages;  // path, script
  const char* expected;                                    // the logs as JSON
};

const EventCase kCases[] = {
    {"PageLeftForAnother",
     {{"/index.html", "listenLogged('alpha').then(() => { location.href = '/next.html'; });"},
      {"/next.html",
       "logAs('top'); reportOnEnd().then(() => listenLogged('beta'))"
       ".then(() => emitThenEnd(['alpha', 'beta']));"}},
     R"({"top": ["beta<-beta"]})"},
    {"PageReloadedSixTimes",
     {{"/index.html", R"(
const loads = Number(sessionStorage.getItem('loads') || 0) + 1;
sessionStorage.setItem('loads', String(loads));
listenLogged('tick').then(async () => {
  if (loads < 6) return location.reload();
  logAs('top');
  await reportOnEnd();
  await emitThenEnd(['tick']);
});)"}},
     R"({"top": ["tick<-tick"]})"},
    // The page that is left stays alive in the back-forward cache; back on
    // it, its listener hears again, once.
    {"PageRestoredFromTheBackForwardCache",
     {{"/index.html", R"(
const loaded = new Promise((resolve) => addEventListener('load', resolve));
addEventListener('pageshow', (event) => {
  if (!event.persisted) return;
  logAs('top');
  reportOnEnd().then(() => emitThenEnd(['alpha']));
});
if (sessionStorage.getItem('left')) {
  report('logs', { restored_from_cache: false });
} else {
  Promise.all([listenLogged('alpha'), loaded]).then(() => {
    sessionStorage.setItem('left', '1');
    location.href = '/next.html';
  });
})"},
      {"/next.html", "history.back();"}},
     R"({"top": ["alpha<-alpha"]})"},
    {"SameOriginFramesBesideAndWithinEachOther",
     {{"/index.html",
       "logAs('top'); reportOnEnd().then(() => listenLogged('alpha'))"
       ".then(() => listenLogged('shared')).then(() => addFrame('/frame.html'));"},
      {"/frame.html",
       "logAs('frame'); listenLogged('beta').then(() => listenLogged('shared'))"
       ".then(() => addFrame('/inner.html'));"},
      {"/inner.html",
       "logAs('inner'); listenLogged('shared').then(() => top.addFrame('/sibling.html'));"},
      {"/sibling.html",
       "logAs('sibling'); listenLogged('shared')"
       ".then(() => emitThenEnd(['alpha', 'beta', 'shared', 'shared']));"}},
     R"({"top": ["alpha<-alpha", "shared<-shared", "shared<-shared"],
         "frame": ["beta<-beta", "shared<-shared", "shared<-shared"],
         "inner": ["shared<-shared", "shared<-shared"],
         "sibling": ["shared<-shared", "shared<-shared"]})"},
    {"FrameLeftForAnother",
     {{"/index.html", "logAs('top'); reportOnEnd().then(() => addFrame('/frame.html'));"},
      {"/frame.html", "listenLogged('alpha').then(() => { location.href = '/frame-next.html'; });"},
      {"/frame-next.html",
       "logAs('frame'); listenLogged('beta').then(() => emitThenEnd(['alpha', 'beta']));"}},
     R"({"top": [], "frame": ["beta<-beta"]})"},
};

void PrintTo(const EventCase& event_case, std::ostream* out) { *out << event_case.name; }

class VelmorEventDocumentsE2E : public ProgramTest,
                                public ::testing::WithParamInterface<EventCase> {};

TEST_P(VelmorEventDocumentsE2E, EachEventReachesTheHandlersOfLiveDocumentsOnce) {
  for (const auto& [path, script] : GetParam().pages)
    chat_.page(path, page("<script>" + script + "</script>", kEventHelpers));
  start();
  auto logs = chat_.result("logs", kWait);
  ASSERT_TRUE(logs) << process_->stderr_text();
  EXPECT_EQ(*logs, JsonValue::parse(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Documents, VelmorEventDocumentsE2E, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

class VelmorEventE2E : public ProgramTest {};

// Events are offered to the frames of the page's own origin only: a frame of
// another origin never sees one, not even the event's name.
TEST_F(VelmorEventE2E, FramesOfAnotherOriginSeeNoEvents) {
  const std::string foreign = "http://localhost:" + std::to_string(kChatPort) + "/foreign.html";
  chat_.page("/index.html", page(R"(<script>
logAs('top');
window.addEventListener('message', async (message) => {
  if (message.data === 'ready') {
    await window.velmor.event.listen('end', () => frames[0].postMessage('seen?', '*'));
    await listenLogged('alpha');
    await emitThenEnd(['alpha']);
  } else {
    window.logs.foreign_saw = message.data;
    report('logs', window.logs);
  }
});
addFrame(')" + foreign + R"(');
</script>)",
                                 kEventHelpers));
  chat_.page("/foreign.html", page(R"(<script>
let seen = 0;
window.addEventListener('velmor:event', () => ++seen);
window.addEventListener('message', () => parent.postMessage(seen, '*'));
window.addEventListener('load', () => parent.postMessage('ready', '*'));
</script>)"));
  start();
  auto logs = chat_.result("logs", kWait);
  ASSERT_TRUE(logs) << process_->stderr_text();
  EXPECT_EQ(*logs, JsonValue::parse(R"({"top": ["alpha<-alpha"], "foreign_saw": 0})"));
}

// A listener must say which document it belongs to.
TEST_F(VelmorEventE2E, ListenWithoutTheDocumentTokenIsRefused) {
  chat_.page("/index.html", page(R"(<script>
(async () => {
  report('listen', await outcome('plugin:event|listen', { event: 'alpha', handler: 1 }));
})();
</script>)"));
  start();
  auto answer = chat_.result("listen", kWait);
  ASSERT_TRUE(answer) << process_->stderr_text();
  EXPECT_EQ(*answer, (JsonValue{{"error", "listen needs the token of the listening document"}}));
}

}  // namespace
}  // namespace velmor::testing
