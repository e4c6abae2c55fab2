// The view over a client talking to the stand-in agent of tests/fakes, run as a real process.
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, expect, it } from 'vitest';
import { AcpAgentClient } from '../../acp/client';
import { agentScript, childBackEnd, killAgents } from '../../acp/agentProcess.test-support';
import { startAcpTransport } from '../../acp/transport';
import { setupI18n } from '../../testing/i18n';
import { AcpAgentView } from './AcpAgentView';

beforeAll(() => void setupI18n('en'));
afterEach(() => {
  cleanup();
  killAgents();
});

it('shows the agent’s messages and tools, and answers its permission question', async () => {
  const transport = await startAcpTransport(
    'view',
    'python3',
    [agentScript, 'acp'],
    childBackEnd(),
  );
  const client = new AcpAgentClient(transport, '/work', '');
  await client.connect();
  const sessionId = await client.createSession();
  render(<AcpAgentView client={client} sessionId={sessionId} />);
  expect(screen.getByText('Connected')).toBeTruthy();

  const input = screen.getByRole('textbox', { name: 'Message the agent' });
  fireEvent.change(input, { target: { value: 'ask to write notes' } });
  fireEvent.click(screen.getByRole('button', { name: 'Send' }));
  expect(screen.getByText('ask to write notes')).toBeTruthy();
  await screen.findByText('You said: ask to write notes');
  // The tool call is a later update than the answer's text.
  await screen.findByText('Echo');

  const question = await screen.findByRole('group', { name: 'Permission request' });
  expect(question.textContent).toContain('The agent asks to edit');
  expect(question.textContent).toContain('notes.txt');
  fireEvent.click(screen.getByRole('button', { name: 'Allow once' }));
  await screen.findByText('Answered');
  // The agent offered no allow-once option: "Allow once" did not pick its allow-always one.
  await screen.findByText(/\[permission: \{"outcome": \{"outcome": "cancelled"\}\}\]/);
  await waitFor(() => expect(client.getStatus()).toBe('ready'));
  client.close();
  await screen.findByText('Offline');
  expect(screen.getByRole<HTMLButtonElement>('button', { name: 'Send' }).disabled).toBe(true);
});
