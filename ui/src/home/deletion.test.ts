import { beforeEach, expect, it } from "vitest";
import { catalogStore } from "../stores/catalogStore";
import { toastStore } from "../stores/toastStore";
import { installFakeCatalog } from "../test/fakeCatalog";
import { connection } from "../test/records";
import { performDelete } from "./deletion";

beforeEach(() => {
  toastStore.setState({ notifications: [] });
});

it("shows why a connection could not be deleted, and keeps it listed", async () => {
  const kept = connection({ id: "kept" });
  installFakeCatalog(
    { connections: [kept] },
    {
      delete_connection: () => {
        throw "The connection is kept: the password store did not remove its secrets (keychain locked or protected data unavailable)";
      },
    },
  );
  await catalogStore.getState().loadAll();
  await performDelete({ kind: "connection", connection: kept });
  expect(toastStore.getState().notifications.map(({ message, type }) => ({ message, type }))).toEqual([
    {
      message:
        "Failed to delete connection: The connection is kept: the password store did not remove its secrets (keychain locked or protected data unavailable)",
      type: "error",
    },
  ]);
  expect(catalogStore.getState().connections.map((c) => c.id)).toEqual(["kept"]);
});
