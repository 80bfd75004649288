import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Settings } from "../api/types";
import { catalogStore } from "../stores/catalogStore";
import { settingsStore } from "../stores/settingsStore";
import { toastStore } from "../stores/toastStore";
import { viewStore } from "../stores/viewStore";
import { installFakeCatalog } from "../test/fakeCatalog";
import { installFakeClipboard } from "../test/fakeClipboard";
import { expectMenuSteps } from "../test/menuSteps";
import { connection, folder } from "../test/records";
import { resetStores } from "../test/resetStores";
import { HomeView } from "./HomeView";
import { preloadViews } from "../frame/views";

// The views' code is fetched as the app does on the first input, ahead of the cases: its first
// transform can take longer than a case waits.
beforeAll(preloadViews, 60_000);
beforeEach(resetStores);

async function showHome(catalog: Parameters<typeof installFakeCatalog>[0], overrides = {}) {
  const fake = installFakeCatalog(catalog, overrides);
  await act(() => catalogStore.getState().loadAll());
  render(<HomeView />);
  return fake;
}

const search = () => screen.getByPlaceholderText("Search connections, folders, tags... or paste a DB URL");
const cardNames = () =>
  [...document.querySelectorAll(".home-card")].map((card) => card.getAttribute("aria-label"));

describe("home view", () => {
  it("says the catalog is empty only once it has answered", async () => {
    let answer!: (connections: unknown[]) => void;
    installFakeCatalog({}, { get_connections: () => new Promise((resolve) => (answer = resolve)) });
    const loading = catalogStore.getState().loadAll();
    render(<HomeView />);
    await act(async () => {});
    expect(screen.queryByText("No connections yet. Create one to get started.")).toBeNull();
    await act(async () => {
      answer([connection({ id: "c", name: "saved" })]);
      await loading;
    });
    expect(cardNames()).toEqual(["saved"]);
    expect(screen.queryByText("No connections yet. Create one to get started.")).toBeNull();
  });

  it("says so when the catalog has answered with nothing", async () => {
    await showHome({});
    expect(screen.getByText("No connections yet. Create one to get started.")).toBeInTheDocument();
  });

  it("hands a pasted URL to the new-connection form at once; a plain word only searches", async () => {
    await showHome({});
    fireEvent.change(search(), { target: { value: "prod" } });
    expect(viewStore.getState().activeView).toBe("home");
    await waitFor(() => expect(viewStore.getState().searchQuery).toBe("prod"));

    fireEvent.change(search(), { target: { value: "redis:" } });
    expect(viewStore.getState()).toMatchObject({
      activeView: "new-connection",
      prefilledConnectionString: "redis:",
      searchQuery: "",
    });
  });

  it("searches every folder, shows no folder cards, and Clear returns to the top level", async () => {
    await showHome({
      folders: [folder("work", null, { name: "Work" })],
      connections: [
        connection({ id: "p1", name: "prod-eu", folder_id: "work" }),
        connection({ id: "p2", name: "prod-us" }),
        connection({ id: "dev", name: "dev" }),
      ],
    });
    expect(cardNames()).toEqual(["Work", "dev", "prod-us"]);
    act(() => viewStore.getState().setSearchQuery("prod"));
    expect(screen.getByText("Showing Search Results")).toBeInTheDocument();
    expect(cardNames()).toEqual(["prod-eu", "prod-us"]);
    fireEvent.click(screen.getByRole("button", { name: "Clear search" }));
    expect(cardNames()).toEqual(["Work", "dev", "prod-us"]);
    expect(search()).toHaveValue("");
  });

  it("deletes the current folder after confirming and moves its content up", async () => {
    await showHome({
      folders: [folder("work", null, { name: "Work" })],
      connections: [connection({ id: "x", name: "inside", folder_id: "work" })],
    });
    fireEvent.click(screen.getByRole("button", { name: "Work" }));
    expect(cardNames()).toEqual(["inside"]);
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    const dialog = screen.getByRole("dialog", { name: "Delete Folder" });
    expect(dialog).toHaveTextContent(
      'Are you sure you want to delete "Work"? Any items inside this folder will be moved to the parent folder.',
    );
    fireEvent.click(within(dialog).getByRole("button", { name: "Delete" }));
    await waitFor(() => expect(cardNames()).toEqual(["inside"]));
    expect(viewStore.getState().activeFolderId).toBeNull();
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("deletes without asking when confirm_before_delete is off", async () => {
    await showHome({ connections: [connection({ id: "x", name: "gone" })] });
    act(() => settingsStore.setState({ settings: { confirm_before_delete: false } as Settings }));
    fireEvent.click(screen.getByRole("button", { name: "Connection actions" }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Manage" }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Delete…" }));
    await waitFor(() => expect(cardNames()).toEqual([]));
    expect(screen.getByText("No connections yet. Create one to get started.")).toBeInTheDocument();
  });

  it("offers no folder of a selected folder's own subtree as a move target", async () => {
    await showHome({
      folders: [folder("a", null, { name: "Alpha" }), folder("b", "a", { name: "Beta" }), folder("c", null, { name: "Gamma" })],
    });
    act(() => viewStore.getState().selectAllItems(["a"]));
    fireEvent.click(screen.getByRole("button", { name: "Move to folder" }));
    const list = screen.getByRole("listbox", { name: "Target folder" });
    expect(within(list).getAllByRole("option").map((o) => o.textContent)).toEqual(["Root (no folder)", "Gamma"]);
    expect(screen.getByRole("button", { name: "Move" })).toBeDisabled();
  });

  it("refuses an empty folder name with a toast and keeps the dialog open", async () => {
    await showHome({});
    fireEvent.click(screen.getByRole("button", { name: "New Folder" }));
    fireEvent.change(screen.getByPlaceholderText("Folder name"), { target: { value: "   " } });
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    expect(toastStore.getState().notifications.map((t) => t.message)).toEqual(["Name must not be empty"]);
    expect(screen.getByRole("dialog", { name: "New Folder" })).toBeInTheDocument();
  });

  it("shows a status check as Online · version · latency, and one check per click burst", async () => {
    const { names } = await showHome(
      { connections: [connection({ id: "pg", name: "pg" })] },
      { test_connection: () => ({ ok: true, server_version: "16.4", latency_ms: 12 }) },
    );
    fireEvent.click(screen.getByRole("button", { name: "Connection actions" }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Test connection" }));
    fireEvent.click(screen.getByRole("menuitem", { name: /Testing…|Online/ }));
    expect(await screen.findByRole("menuitem", { name: "Online · 16.4 · 12ms" })).toBeInTheDocument();
    expect(names().filter((n) => n === "test_connection")).toHaveLength(1);
  });

  it.each([
    ["Copy connection URL", "postgresql://ann:p%40ss@db:5432/app"],
    ["Copy connection URL (no password)", "postgresql://ann@db:5432/app"],
  ])("%s puts the URL on the clipboard", async (entry, url) => {
    const clipboard = installFakeClipboard("old");
    const fake = await showHome({
      connections: [connection({ id: "pg", name: "pg", host: "db", username: "ann", database: "app" })],
    });
    fake.db.passwords.set("pg", "p@ss");
    fireEvent.click(screen.getByRole("button", { name: "Connection actions" }));
    fireEvent.click(screen.getByRole("menuitem", { name: entry }));
    await waitFor(() => expect(clipboard.text).toBe(url));
  });

  it.each([
    ["Tags", () => screen.getByRole("button", { name: /^Tags/ })],
    ["Filters", () => screen.getByRole("button", { name: /^Filters/ })],
    ["Import / Export", () => screen.getByRole("button", { name: "Import / Export" })],
    ["the card menu", () => screen.getByRole("button", { name: "Connection actions" })],
  ])("Escape closes %s and gives the focus back to its button", async (_, button) => {
    await showHome({ connections: [connection({ id: "c", name: "c" })] });
    fireEvent.click(button());
    expect(screen.getByRole("menu")).toBeInTheDocument();
    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
    expect(button()).toHaveFocus();
  });

  it("the card menu opens on its first item; Down, Up, Home and End move and wrap, into Manage's entries once it is open", async () => {
    await showHome({ connections: [connection({ id: "c", name: "c" })] });
    fireEvent.click(screen.getByRole("button", { name: "Connection actions" }));
    expectMenuSteps("Add to favorites", [
      ["ArrowDown", "Test connection"],
      ["ArrowDown", "Copy connection URL"],
      ["End", "Manage"],
      ["ArrowDown", "Add to favorites"],
      ["ArrowUp", "Manage"],
    ]);
    fireEvent.click(document.activeElement!);
    expectMenuSteps("Manage", [
      ["ArrowDown", "Edit…"],
      ["End", "Delete…"],
      ["Home", "Add to favorites"],
      ["ArrowUp", "Delete…"],
    ]);
  });

  it("a choice of the card menu gives the focus back to its button, where the dialog it opens returns it", async () => {
    await showHome({ connections: [connection({ id: "c", name: "c" })] });
    const button = screen.getByRole("button", { name: "Connection actions" });
    fireEvent.click(button);
    fireEvent.click(screen.getByRole("menuitem", { name: "Manage" }));
    screen.getByRole("menuitem", { name: "Delete…" }).focus();
    fireEvent.click(document.activeElement!);
    const dialog = await screen.findByRole("dialog");
    await waitFor(() => expect(dialog.contains(document.activeElement)).toBe(true));
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(button).toHaveFocus();
    expect(cardNames()).toEqual(["c"]);
  });

  it("holds the focus in the New Folder dialog and gives it back on close", async () => {
    await showHome({ connections: [connection({ id: "c", name: "c" })] });
    const opener = screen.getByRole("button", { name: "New Folder" });
    opener.focus();
    fireEvent.click(opener);
    const dialog = screen.getByRole("dialog", { name: "New Folder" });
    const name = screen.getByPlaceholderText("Folder name");
    expect(name).toHaveFocus();
    const create = within(dialog).getByRole("button", { name: "Create" });
    create.focus();
    fireEvent.keyDown(create, { key: "Tab" });
    expect(name).toHaveFocus();
    fireEvent.keyDown(name, { key: "Tab", shiftKey: true });
    expect(create).toHaveFocus();
    // The search shortcut would focus the box behind the dialog.
    fireEvent.keyDown(window, { key: "k", ctrlKey: true });
    expect(dialog.contains(document.activeElement)).toBe(true);
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(opener).toHaveFocus();
  });

  it("opens the edit dialog with the focus on its first field", async () => {
    await showHome({ connections: [connection({ id: "c", name: "c" })] });
    fireEvent.click(screen.getByRole("button", { name: "Connection actions" }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Manage" }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Edit…" }));
    expect(await screen.findByRole("dialog", { name: "Edit Connection" })).toBeInTheDocument();
    expect(screen.getByLabelText("Connection Label")).toHaveFocus();
  });

  it("draws only the rows in view of a long list", async () => {
    const connections = Array.from({ length: 2000 }, (_, i) =>
      connection({ id: `c${i}`, name: `conn-${String(i).padStart(4, "0")}` }),
    );
    await showHome({ connections });
    const grid = document.querySelector(".home-card-grid")!;
    expect(grid.getAttribute("data-total-cards")).toBe("2000");
    expect(Number(grid.getAttribute("data-drawn-cards"))).toBeLessThan(100);
    expect(Number(grid.getAttribute("data-drawn-cards"))).toBeGreaterThan(0);
  });

  it("draws in its first frame only the rows the window shows, and the rows beyond once measured", async () => {
    const connections = Array.from({ length: 2000 }, (_, i) =>
      connection({ id: `c${i}`, name: `conn-${String(i).padStart(4, "0")}` }),
    );
    await showHome({ connections });
    // The first frame assumes a 1200 by 800 px view at 16 px a rem: four columns of cards 140 px
    // high with 14 px gaps, six rows in view.
    expect(cardNames()).toHaveLength(24);
    expect(cardNames()).toContain("conn-0023");
    // Measured, the grid adds two rows beyond the view's bottom edge.
    await waitFor(() => expect(cardNames()).toHaveLength(32));
    expect(cardNames()).toContain("conn-0031");
  });

  it("draws the rows a scroll brings into view", async () => {
    const connections = Array.from({ length: 2000 }, (_, i) =>
      connection({ id: `c${i}`, name: `conn-${String(i).padStart(4, "0")}` }),
    );
    await showHome({ connections });
    const grid = document.querySelector<HTMLElement>(".home-card-grid")!;
    // 100 rows of 154 px (140 and the gap at 16 px a rem) above the view: cards 400 on.
    grid.getBoundingClientRect = () => DOMRect.fromRect({ x: 0, y: -15_400, width: 1200, height: 0 });
    fireEvent.scroll(document.querySelector(".home__scroll")!);
    await waitFor(() => expect(cardNames()).toContain("conn-0400"));
    expect(cardNames()).not.toContain("conn-0000");
  });
});
