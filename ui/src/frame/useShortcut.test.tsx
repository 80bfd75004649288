import { act, fireEvent, render } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Settings } from "../api/types";
import { settingsStore } from "../stores/settingsStore";
import { useShortcut } from "./useShortcut";

function Probe({ action }: { action: () => void }) {
  useShortcut("command_palette", action);
  return null;
}

const withShortcuts = (shortcuts: Record<string, string>) =>
  settingsStore.setState({ settings: { shortcuts } as unknown as Settings });

beforeEach(() => settingsStore.setState({ settings: null }));

describe("useShortcut", () => {
  it("answers Ctrl+K for the default Meta+k and prevents the default handling", () => {
    const action = vi.fn();
    render(<Probe action={action} />);
    const event = new KeyboardEvent("keydown", { key: "k", ctrlKey: true, cancelable: true });
    window.dispatchEvent(event);
    expect(action).toHaveBeenCalledTimes(1);
    expect(event.defaultPrevented).toBe(true);
  });

  it("follows a changed binding and stops listening when unmounted", () => {
    const action = vi.fn();
    const { unmount } = render(<Probe action={action} />);
    act(() => withShortcuts({ command_palette: "Ctrl+Shift+K" }));
    fireEvent.keyDown(window, { key: "k", metaKey: true });
    expect(action).not.toHaveBeenCalled();
    fireEvent.keyDown(window, { key: "K", ctrlKey: true, shiftKey: true });
    expect(action).toHaveBeenCalledTimes(1);

    act(() => withShortcuts({ command_palette: "Shift" }));
    fireEvent.keyDown(window, { key: "k", ctrlKey: true });
    expect(action).toHaveBeenCalledTimes(1);

    act(() => withShortcuts({}));
    unmount();
    fireEvent.keyDown(window, { key: "k", ctrlKey: true });
    expect(action).toHaveBeenCalledTimes(1);
  });
});
