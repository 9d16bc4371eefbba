// The page's side of web_bridge.h (an Emscripten JavaScript library): each
// call goes to the page's own object, Module.page (player_page.js).
mergeInto(LibraryManager.library, {
  ll_page_now_us: function () { return Module.page.nowUs(); },
  ll_page_sleep_until: function (untilUs) {
    return Asyncify.handleSleep(function (wakeUp) { Module.page.sleepUntil(untilUs, wakeUp); });
  },
  ll_page_await_key: function (untilUs) {
    return Asyncify.handleSleep(function (wakeUp) { Module.page.awaitKey(untilUs, wakeUp); });
  },
  ll_page_screen_changed: function () { Module.page.screenChanged(); },
  ll_page_long_wait: function () { Module.page.longWait(); },
  ll_page_tone: function (freqHz) { Module.page.tone(freqHz); },
  ll_page_bell: function (freqHz, durationMs) { Module.page.bell(freqHz, durationMs); },
  ll_page_begin: function (waitsForViewer) { Module.page.begin(waitsForViewer !== 0); },
  ll_page_ended: function (exitCode, screenHex, trace) {
    Module.page.ended(exitCode, UTF8ToString(screenHex), UTF8ToString(trace));
  },
});
