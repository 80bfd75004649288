export { ConnectionForm, type ConnectionFormProps } from "./ConnectionForm";
export { ConnectionEditDialog, type ConnectionEditDialogProps } from "./ConnectionEditDialog";
export { parseConnectionUrl, URL_SCHEMES } from "./connectionUrl";
export { validateConnectionInput } from "./validateConnectionInput";
export { defaultPortFor } from "./defaultPort";
export { detectManagedProvider } from "./providers";
