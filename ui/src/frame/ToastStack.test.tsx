import { act, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { toastStore } from "../stores/toastStore";
import { App } from "./App";


beforeEach(() => {
  toastStore.setState({ notifications: [] });
});

describe("frame and toast stack", () => {
  it("renders the root the end-to-end tests wait for and titles the page", () => {
    render(<App />);
    expect(screen.getByTestId("app-root")).toBeInTheDocument();
    expect(document.title).toBe("Marovent");
  });

  it("draws nothing while there are no toasts", () => {
    render(<App />);
    expect(screen.queryByRole("status")).toBeNull();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("shows toasts newest last and dismisses one with its close button", () => {
    render(<App />);
    act(() => {
      toastStore.getState().notify("Connection saved", "success");
      toastStore.getState().notify("Connection not found", "error");
    });
    const toasts = [...document.querySelectorAll("[data-toast-type]")];
    expect(toasts.map((toast) => toast.textContent)).toEqual([
      "Connection saved",
      "Connection not found",
    ]);
    expect(toasts.map((toast) => toast.getAttribute("data-toast-type"))).toEqual([
      "success",
      "error",
    ]);

    act(() => {
      within(screen.getByRole("alert")).getByRole("button", { name: "Dismiss" }).click();
    });
    expect(screen.queryByText("Connection not found")).toBeNull();
    expect(screen.getByText("Connection saved")).toBeInTheDocument();
  });
});
