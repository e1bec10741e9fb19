(function () {
  "use strict";
  // Everything shown comes from the program's JSON and is set as text;
  // nothing here can send anything back but the stream's own request.
  var time = document.getElementById("time");
  var source = null;
  var again = null;
  var heard = Date.now();
  // The server sends the state at least every 15 s.
  var kSilenceMs = 40000;
  var kText = /^\+?[0-9]{1,4}:[0-9]{2}$/;
  var kColor = /^#[0-9a-f]{6}$/;

  function fit() {
    // Digits of Arial are 0.556 of the font size wide, the colon 0.278;
    // a little more for fonts with wider digits.
    var units = 0;
    for (var i = 0; i < time.textContent.length; ++i) {
      units += time.textContent.charAt(i) === ":" ? 0.278 : 0.584;
    }
    var size = Math.min(window.innerWidth * 0.94 / Math.max(units, 1),
                        window.innerHeight * 0.9);
    time.style.fontSize = Math.max(1, Math.floor(size)) + "px";
  }

  function show(data) {
    var state;
    try { state = JSON.parse(data); } catch (e) { return; }
    if (state === null || typeof state.text !== "string" || !kText.test(state.text)) return;
    time.textContent = state.text;
    if (typeof state.color === "string" && kColor.test(state.color)) {
      time.style.color = state.color;
    }
    document.body.className = "";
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
