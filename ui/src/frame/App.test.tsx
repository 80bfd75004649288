import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import * as api from "../api";
import { catalogStore } from "../stores/catalogStore";
import { viewStore } from "../stores/viewStore";
import { installFakeCatalog } from "../test/fakeCatalog";
import { connection, folder } from "../test/records";
import { resetStores } from "../test/resetStores";
import { App } from "./App";
import { KEYRING_NOTICE } from "./KeyringNotice";
import { preloadViews } from "./views";

// The views' code is fetched as the app does on the first input, ahead of the cases: its first
// transform can take longer than a case waits.
beforeAll(preloadViews, 60_000);
beforeEach(resetStores);

const windowCalls = {
  "plugin:window|set_title": () => null,
  "plugin:window|set_theme": () => null,
  "plugin:window|set_background_color": () => null,
};

describe("frame", () => {
  it("titles the page and the window after the view, the viewer after its connection", async () => {
    const { sent } = installFakeCatalog({ connections: [connection({ id: "c", name: "Orders DB" })] }, windowCalls);
    render(<App />);
    await waitFor(() => expect(catalogStore.getState().connections).toHaveLength(1));
    expect(document.title).toBe("Marovent");

    const titles: [() => void, string][] = [
      [() => viewStore.getState().setActiveView("new-connection"), "New Connection"],
      [() => viewStore.getState().openSettings(), "Settings"],
      [() => (viewStore.getState().setActiveConnectionId("c"), viewStore.getState().setActiveView("db-viewer")), "Orders DB"],
      [() => (viewStore.getState().setActiveConnectionId("gone"), viewStore.getState().setActiveView("home")), "Marovent"],
      [() => viewStore.getState().setActiveView("db-viewer"), ""],
    ];
    for (const [change, title] of titles) {
      act(change);
      expect(document.title).toBe(title);
    }
    await waitFor(() =>
      expect(sent.filter((s) => s.cmd === "plugin:window|set_title").at(-1)?.args).toEqual({ title: "" }),
    );
  });

  it("opens in the default folder once, and a later choice of all is kept", async () => {
    installFakeCatalog({ folders: [folder("f")], settings: { default_folder_id: "f", theme: "dark" } }, windowCalls);
    render(<App />);
    await waitFor(() => expect(viewStore.getState().activeFolderId).toBe("f"));
    act(() => viewStore.getState().setActiveFolderId(null));
    await act(async () => {});
    expect(viewStore.getState().activeFolderId).toBeNull();
  });

  it("shows a failed catalog load with Retry, which loads again", async () => {
    let fail = true;
    installFakeCatalog({}, {
      ...windowCalls,
      get_folders: () => {
        if (fail) throw "unable to open database file";
        return [];
      },
    });
    render(<App />);
    expect(await screen.findByText("unable to open database file")).toBeInTheDocument();
    fail = false;
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    await waitFor(() => expect(screen.queryByText("unable to open database file")).toBeNull());
  });

  it("explains a missing Secret Service once, and not a locked keychain", async () => {
    let failure = "keychain locked or protected data unavailable";
    installFakeCatalog({}, {
      ...windowCalls,
      get_connection_password: () => {
        throw failure;
      },
    });
    render(<App />);
    await screen.findByLabelText("Search connections");
    const read = () => act(() => api.getConnectionPassword("c").then(() => {}, () => {}));
    await read();
    expect(screen.queryByText(KEYRING_NOTICE)).toBeNull();

    failure = "plugin initialization failed: dbus secret service init failed: no such name";
    await read();
    expect(screen.getByRole("status")).toHaveTextContent(KEYRING_NOTICE);
    await read();
    expect(screen.getAllByText(KEYRING_NOTICE)).toHaveLength(1);
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    await read();
    expect(screen.queryByText(KEYRING_NOTICE)).toBeNull();
  });

  it("keeps the viewer mounted but hidden under the settings screen", async () => {
    installFakeCatalog({}, windowCalls);
    render(<App />);
    act(() => viewStore.getState().setActiveView("db-viewer"));
    const viewer = await screen.findByRole("region", { name: "Database" });
    act(() => viewStore.getState().openSettings());
    expect(screen.getByRole("region", { name: "Database", hidden: true })).toBe(viewer);
    expect(viewer.parentElement).not.toBeVisible();
    act(() => viewStore.getState().closeSettings());
    expect(screen.getByRole("region", { name: "Database" })).toBe(viewer);
  });

  it("carries a URL typed into the search box into the form's URI field, where typing goes on", async () => {
    installFakeCatalog({}, windowCalls);
    render(<App />);
    const search = await screen.findByLabelText("Search connections");
    search.focus();
    fireEvent.change(search, { target: { value: "mysql:" } });
    // The form's code arrives on first use; the focus is on its URI field once it is drawn.
    await waitFor(() => expect(document.activeElement?.id).toBe("cf-uri-general"));
    const uri = document.activeElement as HTMLTextAreaElement;
    expect(uri.value).toBe("mysql:");
    expect(uri.selectionStart).toBe("mysql:".length);
    fireEvent.change(uri, { target: { value: "mysql://root@db.local/shop" } });
    expect(screen.getByLabelText("Host")).toHaveValue("db.local");
    expect(screen.getByLabelText("User")).toHaveValue("root");
  });
});
