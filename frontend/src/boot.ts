// The page's first script. It holds only what the static page draws with, so that the window can
// show the first screen before the application's script, a few hundred milliseconds of
// parsing and running, takes the page's thread.
import '@fontsource-variable/inter';
import './styles/tokens.css';
import './styles/global.css';
import './ui/Button/Button.css';
import './screens/SignInScreen/SignInScreen.css';

let started = false;
function startApplication() {
  if (started) return;
  started = true;
  void import('./main');
}

if (document.documentElement.dataset.startScreen) {
  // After the frame that draws the backdrop; a window that draws no frames starts all the same.
  requestAnimationFrame(() => setTimeout(startApplication));
  setTimeout(startApplication, 100);
} else {
  startApplication();
}
