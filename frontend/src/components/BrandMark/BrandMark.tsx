import { usePreferencesStore } from '../../stores/preferences';
import { FrogMark } from './FrogMark';

/** The product's mark: a light frog on the dark theme, a dark one on the light theme. */
export function BrandMark({ className }: { className?: string }) {
  const dark = usePreferencesStore((state) => state.resolvedTheme === 'dark');
  return <FrogMark dark={dark} className={className} />;
}
