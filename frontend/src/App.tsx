import { RouterProvider, type createBrowserRouter } from 'react-router';
import { LanguageProvider } from './components/LanguageProvider/LanguageProvider';
import { ThemeProvider } from './components/ThemeProvider/ThemeProvider';
import { ZoomProvider } from './components/ZoomProvider/ZoomProvider';

export function App({ router }: { router: ReturnType<typeof createBrowserRouter> }) {
  return (
    <LanguageProvider>
      <ThemeProvider>
        <ZoomProvider>
          <RouterProvider router={router} />
        </ZoomProvider>
      </ThemeProvider>
    </LanguageProvider>
  );
}
