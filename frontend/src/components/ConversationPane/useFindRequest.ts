import { useState } from 'react';

/** Whether the find bar is open; a new request number opens it, as the pane menu's find does. */
export function useFindRequest(findRequest: number) {
  const [finding, setFinding] = useState(false);
  const [seenFindRequest, setSeenFindRequest] = useState(findRequest);
  if (findRequest !== seenFindRequest) {
    setSeenFindRequest(findRequest);
    setFinding(true);
  }
  return [finding, setFinding] as const;
}
