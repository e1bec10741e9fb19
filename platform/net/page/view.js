(function () {
  "use strict";
  // Everything shown comes from the program's JSON and is set as text;
  // nothing here can send anything back but the stream's own request.
  var time = document.getElementById("time");
  var source = null;
  var again = null;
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
    source.onmessage = function (event) { show(event.data); };
    source.onerror = function () {
      document.body.className = "lost";
      // The browser tries again by itself after a lost connection, but
      // not after an answer that is no stream (a full server): then here.
      if (source.readyState === 2 && again === null) again = window.setTimeout(connect, 2000);
    };
  }

  window.addEventListener("resize", fit);
  fit();
  connect();
})();
