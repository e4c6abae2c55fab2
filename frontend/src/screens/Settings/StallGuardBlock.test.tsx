import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { setupI18n } from '../../testing/i18n';
import { stallGuard } from '../../stores/turnWatchers';
import { StallGuardBlock } from './StallGuardBlock';

beforeAll(() => setupI18n('en'));
beforeEach(() =>
  stallGuard.setStallGuard({
    enabled: true,
    channelAEnabled: true,
    silenceMinutes: 10,
    channelBEnabled: true,
    repeatThreshold: 3,
  }),
);
afterEach(() => {
  cleanup();
  stallGuard.setStallGuard({ enabled: false });
});

const silence = () =>
  screen.getByRole<HTMLSelectElement>('combobox', { name: 'Warn after silence of' });

describe('the stall guard settings', () => {
  it('shows whole hours in hours and other silences in minutes', () => {
    render(<StallGuardBlock />);
    expect([...silence().options].map((option) => option.textContent)).toEqual([
      '10 min',
      '30 min',
      '1 h',
      '3 h',
      '10 h',
      'Custom…',
    ]);
  });

  it.each([
    ['5000', 1440],
    ['0', 1],
    ['abc', 1],
    ['90', 90],
  ])('shows a stored 45 minutes as custom, and stores a typed %s as %i', (typed, stored) => {
    stallGuard.setStallGuard({ silenceMinutes: 45 });
    render(<StallGuardBlock />);
    expect(silence().value).toBe('custom');
    const field = screen.getByRole<HTMLInputElement>('spinbutton', { name: 'Minutes (1–1440)' });
    expect(field.value).toBe('45');
    act(() => {
      fireEvent.change(field, { target: { value: typed } });
    });
    expect(stallGuard.settings().silenceMinutes).toBe(stored);
  });

  it('holds the repetition count to 2..100 and hides both checks when switched off', () => {
    render(<StallGuardBlock />);
    fireEvent.change(screen.getByRole('combobox', { name: 'Warn after the same call repeats' }), {
      target: { value: 'custom' },
    });
    fireEvent.change(screen.getByRole('spinbutton', { name: 'Times (2–100)' }), {
      target: { value: '1' },
    });
    expect(stallGuard.settings().repeatThreshold).toBe(2);
    fireEvent.click(screen.getByRole('switch', { name: 'Watch for stuck turns' }));
    expect(stallGuard.settings().enabled).toBe(false);
    expect(screen.queryByRole('switch', { name: 'Silence check' })).toBeNull();
  });
});
