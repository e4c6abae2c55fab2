import { describe, expect, it } from 'vitest';
import { goalDetails, goalLabel, popoverPlace, readGoalState } from './goalState';

const goal = (fields: object) => readGoalState({ objective: 'Fit the curve', ...fields })!;

describe('the goal chip', () => {
  it.each([
    [{ status: 'active', autoTurns: 3 }, { key: 'autoTurn', count: 3 }, 'accent'],
    [{ status: 'active' }, { key: 'running' }, 'accent'],
    [{ status: 'complete' }, { key: 'done' }, 'ok'],
    [{ status: 'unmet' }, { key: 'blocked' }, 'error'],
    [{ status: 'budgetLimited' }, { key: 'limit' }, 'warning'],
    [{ status: 'usageLimited' }, { key: 'limit' }, 'warning'],
    [{ status: 'paused' }, { key: 'paused' }, 'muted'],
    [{ status: 'something new' }, { key: 'paused' }, 'muted'],
  ])('labels %j', (fields, label, tone) => {
    expect(goalLabel(goal(fields))).toEqual({ label, tone });
  });

  it.each([
    [{ status: 'unmet', blocker: 'no data file' }, ['⚠ no data file']],
    [{ status: 'usageLimited', lastStatus: 'daily limit' }, ['⚠ daily limit']],
    [
      { status: 'complete', completionEvidence: 'doubling time 41 min' },
      ['✓ doubling time 41 min'],
    ],
    [{ status: 'active', blocker: 'old' }, []],
  ])('explains %j', (fields, lines) => {
    expect(goalDetails(goal(fields))).toEqual(lines);
  });

  it('reads no goal from what is not one', () => {
    expect(readGoalState(null)).toBeNull();
    expect(readGoalState([])).toBeNull();
    expect(readGoalState({ status: 'active', autoTurns: 'x' })).toEqual({
      objective: '',
      status: 'active',
      autoTurns: 0,
    });
  });

  it.each([
    [
      'under the button, right edges aligned',
      { top: 40, bottom: 66, right: 900 },
      { left: 644, top: 70, width: 256 },
    ],
    [
      'above it without room below',
      { top: 600, bottom: 626, right: 900 },
      { left: 644, top: 396, width: 256 },
    ],
    [
      'kept 8 px inside the window',
      { top: 40, bottom: 66, right: 100 },
      { left: 8, top: 70, width: 256 },
    ],
  ])('places its popover %s', (_, button, expected) => {
    expect(popoverPlace(button, { width: 256, height: 200 }, { width: 1000, height: 640 })).toEqual(
      expected,
    );
  });

  it('never wider than the window less 16 px', () => {
    expect(
      popoverPlace(
        { top: 0, bottom: 20, right: 200 },
        { width: 256, height: 50 },
        { width: 200, height: 600 },
      ).width,
    ).toBe(184);
  });
});
