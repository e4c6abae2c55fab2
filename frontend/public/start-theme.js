// Before the first paint, the theme and the language the preferences store will start with, so
// that what the static page draws while the scripts load is already in that theme and language.
// The same readings of the stored choices as the store's; tests hold the two together.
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

  var shipped = ['en', 'zh-Hans', 'ja', 'es', 'de', 'fr', 'ko'];
  var primary = function (tag) {
    return tag.toLowerCase().split('-')[0];
  };
  var normalLocale = function (tag) {
    if (!tag) return 'en';
    for (var i = 0; i < shipped.length; i++)
      if (shipped[i].toLowerCase() === tag.toLowerCase()) return shipped[i];
    for (var j = 0; j < shipped.length; j++)
      if (primary(shipped[j]) === primary(tag)) return shipped[j];
    return 'en';
  };
  var browserLanguage = function () {
    try {
      return window.navigator.language;
    } catch {
      return undefined;
    }
  };
  var stored = read('ruvo.locale');
  var locale = normalLocale(stored !== null ? stored : browserLanguage());
  document.documentElement.setAttribute('lang', locale);
  document.documentElement.setAttribute('data-start-locale', locale);
})();
