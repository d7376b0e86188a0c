// Runs in every document the browser creates. In the top-level document it
// tells the program the page's address (at creation and whenever a single-page
// site changes it) and a short summary after load, and it keeps links and
// scripts that would open new windows inside the one page area. Frames are
// left alone. Called at once so that it leaves no global names behind; any
// failure ends the set-up silently, since the page must never notice us.
(function () {
  try {
    if (window.top !== window) {
      return;
    }

    var reportURL = function () {
      try {
        window.chrome.webview.postMessage('quorvan-url:' + location.href);
      } catch (e) {
        // No message channel (or a broken one): the page must not notice.
      }
    };

    reportURL();

    window.addEventListener('load', function () {
      setTimeout(function () {
        try {
          var body = document.body;
          window.chrome.webview.postMessage('quorvan-info:' + document.title +
            ' | text=' + (body ? body.innerText.length : -1) +
            ' | viewport=' + window.innerWidth + 'x' + window.innerHeight);
        } catch (e) {
          // As for the address report.
        }
      }, 600);
    });

    window.addEventListener('hashchange', reportURL);
    window.addEventListener('popstate', reportURL);

    // Single-page sites change the address through these two without any
    // event, so report after each call that succeeded.
    var reportAfter = function (original) {
      return function () {
        var result = original.apply(this, arguments);
        reportURL();
        return result;
      };
    };
    history.pushState = reportAfter(history.pushState);
    history.replaceState = reportAfter(history.replaceState);

    // There is only one view: a new window becomes navigation of this one,
    // and the caller sees what a blocked pop-up gives.
    window.open = function (url) {
      if (url !== undefined && url !== '') {
        window.location.href = url;
      }
      return null;
    };

    // Capture phase, so the link is retargeted before the page's own
    // handlers and the browser's default action see the click.
    document.addEventListener('click', function (event) {
      var target = event.target;
      if (target && typeof target.closest === 'function') {
        var link = target.closest('a[target="_blank"]');
        if (link) {
          link.setAttribute('target', '_self');
        }
      }
    }, true);
  } catch (e) {
    // Set-up failed part way: stay silent, whatever was done so far stays.
  }
})();
