import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Connection, ConnectionInput, Tag } from "../api/types";
import { toastStore } from "../stores/toastStore";
import { installFakeBridge } from "../test/fakeBridge";
import { catalogStore } from "../stores/catalogStore";
import { ConnectionForm } from "./ConnectionForm";

const created = (input: ConnectionInput): Connection => ({
  id: "c-1",
  keychain_ref: null,
  favorite: false,
  created_at: "",
  updated_at: "",
  port: null,
  username: null,
  database: null,
  folder_id: null,
  environment: null,
  ssh_host: null,
  ssh_port: null,
  ssh_user: null,
  ssh_auth_method: null,
  ssh_private_key_path: null,
  ssl_mode: null,
  ssl_ca_path: null,
  ssl_cert_path: null,
  ssl_key_path: null,
  use_keychain: true,
  ...(input as Partial<Connection>),
  name: input.name,
  db_type: input.db_type,
  host: input.host,
  tag_ids: input.tag_ids,
});

function renderForm(prefilled = "", tags: Tag[] = []) {
  const onSaved = vi.fn();
  render(
    <ConnectionForm
      defaultFolderId={null}
      prefilledConnectionString={prefilled}
      folders={[]}
      tags={tags}
      onSaved={onSaved}
      onCancel={() => {}}
    />,
  );
  return { onSaved };
}

const toasts = () => toastStore.getState().notifications.map((t) => [t.message, t.type]);

beforeEach(() => {
  toastStore.setState({ notifications: [] });
  catalogStore.setState({ connections: [] });
});

describe("new-connection view", () => {
  it("fills every field from a pasted managed-provider URL and shows its guide", () => {
    renderForm();
    fireEvent.change(screen.getByLabelText("Connection URI", { selector: "#cf-uri" }), {
      target: { value: "postgresql://postgres.ref:pa%24%24@aws-0-eu.pooler.supabase.com:6543/postgres" },
    });
    expect(screen.getByLabelText("Host")).toHaveValue("aws-0-eu.pooler.supabase.com");
    expect(screen.getByLabelText("Port")).toHaveValue(6543);
    expect(screen.getByLabelText("User")).toHaveValue("postgres.ref");
    expect(screen.getByLabelText("Password")).toHaveValue("pa$$");
    expect(screen.getByLabelText("Database (optional)")).toHaveValue("postgres");
    expect(screen.getByText("SSL is required by Supabase.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Save Connection" })).toBeInTheDocument();
  });

  it("hints at the user and database without naming ones that could be real", () => {
    renderForm();
    fireEvent.change(screen.getByLabelText("Connection URI", { selector: "#cf-uri" }), {
      target: { value: "postgresql://localhost" },
    });
    expect(screen.getByLabelText("User")).toHaveAttribute("placeholder", "User name");
    expect(screen.getByLabelText("Database (optional)")).toHaveAttribute("placeholder", "The server's default when empty");
  });

  it("stays in the entry stage for text that is not a database URL", () => {
    renderForm();
    fireEvent.change(screen.getByLabelText("Connection URI"), { target: { value: "https://example.com" } });
    expect(screen.queryByRole("button", { name: "Save Connection" })).toBeNull();
    expect(screen.getByRole("button", { name: /PlanetScale/ })).toBeInTheDocument();
  });

  it("saves a PlanetScale pick with verify-full and MySQL's port", async () => {
    const sent = installFakeBridge({ create_connection: ({ input }) => created(input as ConnectionInput) });
    const { onSaved } = renderForm();
    fireEvent.click(screen.getByRole("button", { name: /PlanetScale/ }));
    expect(screen.getByText("PlanetScale requires SSL with identity verification.")).toBeInTheDocument();
    fireEvent.change(screen.getByLabelText("Connection Label"), { target: { value: "Branch" } });
    fireEvent.change(screen.getByLabelText("Host"), { target: { value: "aws.connect.psdb.cloud" } });
    fireEvent.click(screen.getByRole("button", { name: "Save Connection" }));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    const input = sent.find((c) => c.cmd === "create_connection")!.args.input as ConnectionInput;
    expect(input).toMatchObject({ db_type: "mysql", port: 3306, ssl_mode: "verify-full" });
    expect(toasts()).toEqual([["Connection saved", "success"]]);
  });

  it("refuses to save without a name", async () => {
    const sent = installFakeBridge({});
    renderForm("postgresql://h/d");
    fireEvent.click(screen.getByRole("button", { name: "Save Connection" }));
    await waitFor(() => expect(toasts()).toEqual([["name is required", "error"]]));
    expect(sent).toEqual([]);
  });

  it("stores the typed password apart from the record", async () => {
    const sent = installFakeBridge({
      create_connection: ({ input }) => created(input as ConnectionInput),
      save_connection_password: () => null,
    });
    const { onSaved } = renderForm("postgresql://u:top%20secret@h/d");
    fireEvent.change(screen.getByLabelText("Connection Label"), { target: { value: "Prod" } });
    fireEvent.click(screen.getByRole("button", { name: "Save Connection" }));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    const input = sent[0]!.args.input as ConnectionInput;
    expect(input.password).toBeUndefined();
    expect(sent[1]).toEqual({ cmd: "save_connection_password", args: { connectionId: "c-1", password: "top secret" } });
  });

  it("says the connection was saved when only its password could not be stored", async () => {
    installFakeBridge({
      create_connection: ({ input }) => created(input as ConnectionInput),
      save_connection_password: () => {
        throw "keychain locked or protected data unavailable";
      },
    });
    const { onSaved } = renderForm("postgresql://u:pw@h/d");
    fireEvent.change(screen.getByLabelText("Connection Label"), { target: { value: "Prod" } });
    fireEvent.click(screen.getByRole("button", { name: "Save Connection" }));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(toasts()).toEqual([
      ["Connection saved, but its password was not stored: keychain locked or protected data unavailable", "error"],
    ]);
    expect(catalogStore.getState().connections.map((c) => c.id)).toEqual(["c-1"]);
  });

  it.each([
    [{ ok: true, server_version: "15.4", latency_ms: 3 }, ["Connection successful", "success"]],
    [{ ok: false, error: "password authentication failed" }, ["password authentication failed", "error"]],
    [{ ok: false, error: "" }, ["Connection failed", "error"]],
  ])("reports the test reply %j", async (reply, toast) => {
    const sent = installFakeBridge({ test_connection: () => reply });
    renderForm("postgresql://u:pw@h/d");
    fireEvent.change(screen.getByLabelText("Connection Label"), { target: { value: "Prod" } });
    fireEvent.click(screen.getByRole("button", { name: "Test Connection" }));
    await waitFor(() => expect(toasts()).toEqual([toast]));
    expect(sent[0]!.args.config).toMatchObject({ host: "h", password: "pw", database: "d" });
  });

  it("picks tags with the tag picker, appending in the order clicked", async () => {
    const sent = installFakeBridge({ create_connection: ({ input }) => created(input as ConnectionInput) });
    const tags = ["alpha", "beta", "gamma"].map((name) => ({ id: name, name, color: "#22c55e", created_at: "" }));
    const { onSaved } = renderForm("postgresql://h/d", tags);
    fireEvent.change(screen.getByLabelText("Connection Label"), { target: { value: "Tagged" } });
    fireEvent.click(screen.getByRole("tab", { name: "Tags & Env" }));
    const picked = () => within(screen.getByRole("listbox")).getAllByRole("option").map((o) => o.textContent);
    fireEvent.change(screen.getByPlaceholderText("Search tags..."), { target: { value: " MM " } });
    expect(picked()).toEqual(["gamma"]);
    fireEvent.change(screen.getByPlaceholderText("Search tags..."), { target: { value: "" } });
    fireEvent.click(screen.getByRole("option", { name: "gamma" }));
    fireEvent.click(screen.getByRole("option", { name: "alpha" }));
    expect(screen.getByRole("option", { name: "alpha" })).toHaveAttribute("aria-selected", "true");
    fireEvent.click(screen.getByRole("button", { name: "Save Connection" }));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    const input = sent.find((c) => c.cmd === "create_connection")!.args.input as ConnectionInput;
    expect(input.tag_ids).toEqual(["gamma", "alpha"]);
  });

  it("offers to create the first tag when there are none", () => {
    renderForm("postgresql://h/d");
    fireEvent.click(screen.getByRole("tab", { name: "Tags & Env" }));
    expect(screen.getByText("No tags yet.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Create first tag" })).toBeInTheDocument();
  });

  it("opens with the focus in the URI field, and a picked tile moves it to the label", () => {
    renderForm();
    expect(document.activeElement?.id).toBe("cf-uri");
    fireEvent.click(screen.getByRole("button", { name: /^MariaDB/ }));
    expect(screen.getByLabelText("Connection Label")).toHaveFocus();
  });

  it("grows the URI box with a URL that wraps", () => {
    renderForm("postgresql://h/d");
    const uri = screen.getByLabelText("Connection URI", { selector: "#cf-uri-general" }) as HTMLTextAreaElement;
    // No layout here: the wrapped text's height is given as the web view would measure it.
    Object.defineProperty(uri, "clientHeight", { configurable: true, get: () => 40 });
    Object.defineProperty(uri, "scrollHeight", { configurable: true, get: () => (uri.value.length > 40 ? 80 : 40) });
    fireEvent.change(uri, { target: { value: `postgresql://user:secret@${"long-host-name.".repeat(5)}example:5432/d` } });
    expect(uri.style.height).toBe("82px");
    fireEvent.change(uri, { target: { value: "postgresql://h/d" } });
    expect(uri.style.height).toBe("");
  });

  it("drops the reply of a test whose form is gone", async () => {
    let reply!: (result: unknown) => void;
    const sent = installFakeBridge({ test_connection: () => new Promise((resolve) => (reply = resolve)) });
    const { unmount } = render(
      <ConnectionForm
        defaultFolderId={null}
        prefilledConnectionString="postgresql://u:pw@h/d"
        folders={[]}
        tags={[]}
        onSaved={() => {}}
        onCancel={() => {}}
      />,
    );
    fireEvent.change(screen.getByLabelText("Connection Label"), { target: { value: "Prod" } });
    fireEvent.click(screen.getByRole("button", { name: "Test Connection" }));
    await waitFor(() => expect(sent.map((c) => c.cmd)).toEqual(["test_connection"]));
    unmount();
    await act(async () => reply({ ok: false, error: "timeout expired" }));
    expect(toasts()).toEqual([]);
  });

  it("shows the Require warning only for Require", () => {
    renderForm("postgresql://h/d");
    fireEvent.click(screen.getByRole("tab", { name: "SSH / SSL" }));
    fireEvent.click(screen.getByRole("tab", { name: "SSL" }));
    const mode = screen.getByLabelText("SSL Mode");
    fireEvent.change(mode, { target: { value: "require" } });
    expect(screen.getByRole("note")).toHaveTextContent(/man-in-the-middle/);
    fireEvent.change(mode, { target: { value: "verify-full" } });
    expect(screen.queryByRole("note")).toBeNull();
    expect(screen.getByLabelText("CA Certificate")).toBeInTheDocument();
  });
});
