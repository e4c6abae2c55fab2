import { RouterProvider, type createBrowserRouter } from 'react-router';
import { LanguageProvider } from './components/LanguageProvider/LanguageProvider';
import { ThemeProvider } from './components/ThemeProvider/ThemeProvider';
import { ZoomProvider } from './components/ZoomProvider/ZoomProvider';
import { TooltipProvider } from './ui/Tooltip/Tooltip';

export function App({ router }: { router: ReturnType<typeof createBrowserRouter> }) {
  return (
    <LanguageProvider>
      <ThemeProvider>
        <ZoomProvider>
          <TooltipProvider>
            <RouterProvider router={router} />
          </TooltipProvider>
        </ZoomProvider>
      </ThemeProvider>
    </LanguageProvider>
  );
}
