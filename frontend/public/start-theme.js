// Before the first paint, the theme the preferences store will start with, so that what the
// static page draws while the scripts load is already in that theme. The same reading of the
// stored choice as the store's; a test holds the two together.
(function () {
  var normal = function (value) {
    if (value === 'dark' || value === 'system') return value;
    if (value === 'light' || value === 'warm') return 'light';
    return null;
  };
  var read = function (key) {
    try {
      return window.localStorage.getItem(key);
    } catch {
      return null;
    }
  };
  var prefersDark = function () {
    try {
      return window.matchMedia('(prefers-color-scheme: dark)').matches;
    } catch {
      return false;
    }
  };
  var theme = normal(read('ruvo.theme.v2')) || normal(read('ruvo.theme')) || 'system';
  var dark = theme === 'dark' || (theme === 'system' && prefersDark());
  document.documentElement.setAttribute('data-theme', dark ? 'dark' : 'light');
})();
