import { useNavigate } from 'react-router';
import { useLayoutStore } from '../../stores/layout';
import { useSessionStore } from '../../stores/session';
import { draftKeyOf } from '../AppShell/shellActions';
import { HomeGreeting, StarterGrid } from './Home';

/** What an empty conversation pane shows: the greeting and the starters. */
export function HomePane({ leafId }: { leafId: string }) {
  const navigate = useNavigate();
  const pick = async (prompt: string) => {
    const sessionId = await useSessionStore
      .getState()
      .sendPrompt(prompt, undefined, draftKeyOf(leafId));
    if (!sessionId) return;
    useLayoutStore.getState().bindSession(leafId, sessionId);
    void navigate(`/live/${sessionId}`);
  };
  return (
    <div className="home-pane">
      <HomeGreeting />
      <StarterGrid onPick={(prompt) => void pick(prompt)} />
    </div>
  );
}
