import { useState } from "react";
import * as api from "../api";
import { errorText } from "../shell/errorText";
import { toastStore } from "../stores/toastStore";
import { ConfirmDialog } from "../widgets/ConfirmDialog";
import { catalogStore } from "../stores/catalogStore";
import { settingsStore } from "../stores/settingsStore";
import { SettingRow } from "./controls";
import { DatabasePlusIcon, RefreshIcon } from "../widgets/icons";

const notify = (message: string, type: "success" | "error") =>
  toastStore.getState().notify(message, type);

async function readdDemo(): Promise<void> {
  try {
    const reply = await api.recreateDemoDb();
    await settingsStore.getState().load();
    await catalogStore.getState().loadAll();
    notify(reply, "success");
  } catch (reason) {
    notify(errorText(reason), "error");
  }
}

export function DemoActions() {
  const [confirming, setConfirming] = useState(false);
  const [regenerating, setRegenerating] = useState(false);

  const regenerate = async () => {
    setConfirming(false);
    setRegenerating(true);
    try {
      const reply = await api.regenerateDemoDb();
      await catalogStore.getState().loadAll();
      notify(reply, "success");
    } catch (reason) {
      notify(errorText(reason), "error");
    } finally {
      setRegenerating(false);
    }
  };

  return (
    <>
      <SettingRow
        title="Re-add demo database"
        description="Re-create the demo SQLite connection if it was deleted."
      >
        <button type="button" className="btn" onClick={() => void readdDemo()}>
          <DatabasePlusIcon size="1rem" />
          Re-add demo
        </button>
      </SettingRow>
      <SettingRow
        title="Regenerate demo database"
        description="Reset the demo to its original state. Any edits or changes you made against the demo are lost."
      >
        <button
          type="button"
          className="btn"
          disabled={regenerating}
          onClick={() => setConfirming(true)}
        >
          <RefreshIcon size="1rem" />
          {regenerating ? "Regenerating…" : "Regenerate demo"}
        </button>
      </SettingRow>
      {confirming && (
        <ConfirmDialog
          title="Regenerate demo database?"
          message="This deletes the current demo file and re-seeds it with fresh data. Any edits or changes you made against the demo will be lost."
          confirmLabel="Regenerate"
          confirmStyle="danger"
          onConfirm={() => void regenerate()}
          onCancel={() => setConfirming(false)}
        />
      )}
    </>
  );
}
