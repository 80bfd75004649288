import { fireEvent } from "@testing-library/react";
import { expect } from "vitest";

/** A key pressed on the focused element, and the text of the item it should focus. */
export type MenuStep = readonly [key: string, focused: string];

const focusedText = () => document.activeElement?.textContent ?? null;

/** Presses each step's key where the focus is, and checks the item the focus reaches. */
export function expectMenuSteps(first: string, steps: readonly MenuStep[]): void {
  expect(focusedText(), "on open").toBe(first);
  for (const [key, expected] of steps) {
    fireEvent.keyDown(document.activeElement!, { key });
    expect(focusedText(), key).toBe(expected);
  }
}
