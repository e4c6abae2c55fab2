/** The value held to low..high; where a small window makes the bounds cross, low wins. */
export const clamp = (value: number, low: number, high: number) =>
  Math.max(low, Math.min(value, high));
