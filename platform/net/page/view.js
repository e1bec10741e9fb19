(function () {
  "use strict";
  // Everything shown comes from the program's JSON and is set as text;
  // nothing here can send anything back but the stream's own request.
  var time = document.getElementById("time");
  var message = document.getElementById("message");
  var source = null;
  var again = null;
  var heard = Date.now();
  // The server sends the state at least every 15 s.
  var kSilenceMs = 40000;
  var kText = /^\+?[0-9]{1,4}:[0-9]{2}$/;
  var kColor = /^#[0-9a-f]{6}$/;

  // With a message, the digits keep the upper 72 % of the height, as on
  // the speaker's display, and the message has the strip below.
  var kMessageShare = 0.28;

  function fit() {
    // Digits of Arial are 0.556 of the font size wide, the colon 0.278;
    // a little more for fonts with wider digits.
    var units = 0;
    for (var i = 0; i < time.textContent.length; ++i) {
      units += time.textContent.charAt(i) === ":" ? 0.278 : 0.584;
    }
    var height = window.innerHeight;
    var strip = message.textContent.length > 0 ? height * kMessageShare : 0;
    var size = Math.min(window.innerWidth * 0.94 / Math.max(units, 1), (height - strip) * 0.9);
    time.style.fontSize = Math.max(1, Math.floor(size)) + "px";
    if (strip > 0) {
      // A wide (CJK) character is as wide as the font is high, others at
      // most six tenths of it.
      var wide = 0;
      for (var j = 0; j < message.textContent.length; ++j) {
        wide += message.textContent.charCodeAt(j) >= 0x2e80 ? 1 : 0.6;
      }
      var messageSize = Math.min(window.innerWidth * 0.92 / Math.max(wide, 1), strip * 0.75);
      message.style.fontSize = Math.max(1, Math.floor(messageSize)) + "px";
    }
  }

  function show(data) {
    var state;
    try { state = JSON.parse(data); } catch (e) { return; }
    if (state === null || typeof state.text !== "string" || !kText.test(state.text)) return;
    time.textContent = state.text;
    if (typeof state.color === "string" && kColor.test(state.color)) {
      time.style.color = state.color;
    }
    // The chair's message, as text only, at most as long as the program lets it be.
    message.textContent = typeof state.message === "string" ? state.message.slice(0, 120) : "";
    // The dark halves of the flash at the second alarm.
    document.body.className = state.lit === false ? "dark" : "";
    fit();
  }

  function connect() {
    again = null;
    if (source !== null) source.close();
    source = new EventSource(window.location.pathname);
    source.onmessage = function (event) {
      heard = Date.now();
      show(event.data);
    };
    source.onerror = function () {
      document.body.className = "lost";
      // Opened again from here, whatever the browser would do by itself:
      // after a lost connection, a refused one or an answer that is no
      // stream (a full server, a program restarted with a new token).
      source.close();
      if (again === null) again = window.setTimeout(connect, 1000);
    };
  }

  window.addEventListener("resize", fit);
  // A network that went away without a word leaves a stream that never
  // errs: one silent for too long is opened again.
  window.setInterval(function () {
    if (Date.now() - heard > kSilenceMs && again === null) {
      heard = Date.now();
      document.body.className = "lost";
      connect();
    }
  }, 5000);
  fit();
  connect();
})();
