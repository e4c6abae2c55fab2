import { RouterProvider, type createBrowserRouter } from 'react-router';
import { LanguageProvider } from './components/LanguageProvider/LanguageProvider';

export function App({ router }: { router: ReturnType<typeof createBrowserRouter> }) {
  return (
    <LanguageProvider>
      <RouterProvider router={router} />
    </LanguageProvider>
  );
}
