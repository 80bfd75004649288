import { beforeEach, describe, expect, it } from "vitest";
import { viewStore, type View } from "./viewStore";

const initial = viewStore.getState();
const state = () => viewStore.getState();

beforeEach(() => {
  viewStore.setState(initial, true);
});

describe("viewStore", () => {
  it.each<[View, View]>([
    ["home", "home"],
    ["db-viewer", "db-viewer"],
    ["new-connection", "new-connection"],
  ])("returns from settings opened on %s to %s", (from, back) => {
    state().setActiveView(from);
    state().openSettings();
    expect(state().activeView).toBe("settings");
    state().closeSettings();
    expect(state().activeView).toBe(back);
    expect(state().settingsReturnView).toBeNull();
  });

  it("keeps the first return view when settings are opened while already shown", () => {
    state().setActiveView("db-viewer");
    state().openSettings();
    state().openSettings();
    expect(state().settingsReturnView).toBe("db-viewer");
    state().closeSettings();
    expect(state().activeView).toBe("db-viewer");
  });

  it("closes settings to home when there is no return view", () => {
    state().setActiveView("settings");
    state().closeSettings();
    expect(state().activeView).toBe("home");
  });

  it("empties the selection when the folder changes but not when filters are cleared", () => {
    state().selectAllItems(["a", "b"]);
    state().setActiveFolderId("f1");
    expect(state().selectedItemIds).toEqual([]);
    expect(state().activeFolderId).toBe("f1");

    state().selectAllItems(["a"]);
    state().setSearchQuery("prod");
    state().toggleTag("t1");
    state().toggleDbType("sqlite");
    state().setEnvironment("staging");
    state().clearFilters();
    expect(state()).toMatchObject({
      searchQuery: "",
      activeFolderId: null,
      activeTagIds: [],
      activeDbTypes: [],
      activeEnvironment: null,
      selectedItemIds: ["a"],
    });
  });

  it("toggles values in and out, appending new ones at the end", () => {
    state().toggleTag("t1");
    state().toggleTag("t2");
    state().toggleTag("t1");
    state().toggleTag("t3");
    expect(state().activeTagIds).toEqual(["t2", "t3"]);

    state().toggleItemSelection("x");
    state().toggleItemSelection("y");
    state().toggleItemSelection("x");
    expect(state().selectedItemIds).toEqual(["y"]);
  });
});
