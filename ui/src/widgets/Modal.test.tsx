import { fireEvent, render, screen } from "@testing-library/react";
import { useLayoutEffect, useState } from "react";
import { flushSync } from "react-dom";
import { describe, expect, it, vi } from "vitest";
import { ConfirmDialog } from "./ConfirmDialog";
import { Modal } from "./Modal";

const dialog = (name: string) => screen.getByRole("dialog", { name });
const backdropOf = (name: string) => dialog(name).parentElement!;
const focusedIn = (name: string) => dialog(name).contains(document.activeElement);

/**
 * "Lower" with a field and a button, and "Upper" over it. The upper one closes at once (not at
 * the end of the event), as a dialog closed by a native listener does in the window.
 */
function Stacked({ onLowerClose, upperFirst = true }: { onLowerClose: () => void; upperFirst?: boolean }) {
  const [opened, setOpened] = useState(false);
  const [upper, setUpper] = useState(upperFirst);
  const closeUpper = () => flushSync(() => setUpper(false));
  if (!opened)
    return (
      <button type="button" onClick={() => setOpened(true)}>
        Open
      </button>
    );
  return (
    <>
      <Modal title="Lower" onClose={() => onLowerClose()}>
        <input aria-label="Lower field" />
        <button type="button">Lower button</button>
        <button type="button" onClick={() => setUpper(true)}>
          Open upper
        </button>
      </Modal>
      {upper && (
        <Modal title="Upper" onClose={closeUpper}>
          <button type="button" onClick={closeUpper}>
            Close upper
          </button>
        </Modal>
      )}
    </>
  );
}

function openBoth(onLowerClose = vi.fn()) {
  const view = render(<Stacked onLowerClose={onLowerClose} />);
  fireEvent.click(screen.getByRole("button", { name: "Open" }));
  return { ...view, onLowerClose };
}

describe("dialogs over each other", () => {
  it("opened together, the one over the other holds the focus; closing it gives the focus to the one below", () => {
    // The button that opened both is gone by then: the focus has nowhere else to go.
    openBoth();
    expect(focusedIn("Upper")).toBe(true);
    fireEvent.keyDown(document.activeElement!, { key: "Tab" });
    expect(focusedIn("Upper")).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Close upper" }));
    expect(screen.queryByRole("dialog", { name: "Upper" })).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole("textbox", { name: "Lower field" }));
  });

  it("gives the focus back where it was in the dialog below", () => {
    render(<Stacked onLowerClose={vi.fn()} upperFirst={false} />);
    fireEvent.click(screen.getByRole("button", { name: "Open" }));
    screen.getByRole("button", { name: "Open upper" }).focus();
    fireEvent.click(screen.getByRole("button", { name: "Open upper" }));
    expect(focusedIn("Upper")).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Close upper" }));
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Open upper" }));
  });

  it("one Escape closes the one over the other only, even when the one below listened last", () => {
    const { rerender, onLowerClose } = openBoth();
    // A render after both opened hands the lower dialog a new close action: it listens anew.
    rerender(<Stacked onLowerClose={onLowerClose} />);
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("dialog", { name: "Upper" })).toBeNull();
    expect(onLowerClose).not.toHaveBeenCalled();
    expect(focusedIn("Lower")).toBe(true);
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(onLowerClose).toHaveBeenCalledTimes(1);
  });

  it("a press on the backdrop of the one below leaves it open while another is over it", () => {
    const { onLowerClose } = openBoth();
    fireEvent.mouseDown(backdropOf("Lower"));
    expect(onLowerClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(backdropOf("Upper"));
    expect(screen.queryByRole("dialog", { name: "Upper" })).toBeNull();
    fireEvent.mouseDown(backdropOf("Lower"));
    expect(onLowerClose).toHaveBeenCalledTimes(1);
  });

  it("a dialog opened beneath another in the same render leaves the other's chosen button focused", () => {
    function Both() {
      const [open, setOpen] = useState(false);
      if (!open)
        return (
          <button type="button" onClick={() => setOpen(true)}>
            Open
          </button>
        );
      return (
        <>
          <Modal title="Beneath" onClose={() => {}}>
            <input aria-label="Beneath field" />
          </Modal>
          <ConfirmDialog title="Sure?" message="Go on?" confirmLabel="Go" onConfirm={() => {}} onCancel={() => {}} />
        </>
      );
    }
    render(<Both />);
    fireEvent.click(screen.getByRole("button", { name: "Open" }));
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Go" }));
  });

  it.each([
    ["Escape", () => window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }))],
    ["a press on the backdrop", () => backdropOf("Shown").dispatchEvent(new MouseEvent("mousedown", { bubbles: true }))],
  ])("%s closes a dialog from the moment it is in the page, before its effects have run", (_, press) => {
    const onClose = vi.fn();
    // Pressed as the dialog is committed: on a busy page an input event can come before the effects.
    function PressedAsItShows() {
      useLayoutEffect(() => {
        press();
      }, []);
      return null;
    }
    render(
      <>
        <Modal title="Shown" onClose={onClose}>
          <button type="button">Inside</button>
        </Modal>
        <PressedAsItShows />
      </>,
    );
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
