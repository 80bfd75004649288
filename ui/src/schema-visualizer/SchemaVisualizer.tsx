import {
  Background,
  BackgroundVariant,
  Controls,
  MiniMap,
  ReactFlow,
  ReactFlowProvider,
  useReactFlow,
  type EdgeTypes,
  type NodeTypes,
} from "@xyflow/react";
import { useCallback, useEffect, useRef, useState } from "react";
import { useColorScheme } from "../frame/useColorScheme";
import { tabStore } from "../stores/tabStore";
import { ConfirmDialog } from "../widgets/ConfirmDialog";
import { diagramStore } from "./diagramStore";
import { exportDiagram } from "./exportDiagram";
import type { ExportBackground, ExportScope, ImageFormat } from "./exportImage";
import { Legend } from "./Legend";
import { Overlays } from "./Overlays";
import { RelationEdge } from "./RelationEdge";
import { TableNodeView } from "./TableNodeView";
import { VisualizerToolbar } from "./VisualizerToolbar";
import { addDiagramStyles } from "./styles";
import { workspaceStore } from "../stores/workspaceStore";

addDiagramStyles();

const NODE_TYPES: NodeTypes = { table: TableNodeView };
// Boxes out of view are never drawn, so never measured: they fit by their known sizes.
const FIT_ALL = { includeHiddenNodes: true };

const nextFrames = (count: number) =>
  new Promise<void>((resolve) => {
    const step = (left: number) => (left === 0 ? resolve() : requestAnimationFrame(() => step(left - 1)));
    step(count);
  });
const EDGE_TYPES: EdgeTypes = { relation: RelationEdge };

export interface SchemaVisualizerProps {
  connectionId: string;
}

// Loads whenever the connection, database or schema changes; drops everything on leaving.
function useDiagramLoad(connectionId: string) {
  const database = workspaceStore((state) => state.currentDatabase);
  const schema = workspaceStore((state) => state.currentSchema);
  useEffect(() => {
    void diagramStore.getState().load({ connectionId, database, schema });
  }, [connectionId, database, schema]);
  useEffect(() => () => diagramStore.getState().reset(), []);
}

function LargeSchemaQuestion() {
  const question = diagramStore((state) => state.largeSchema);
  if (!question) return null;
  return (
    <ConfirmDialog
      title="Large Schema"
      message={`This schema has ${question.count} tables. Rendering the full diagram may be slow. Continue?`}
      confirmLabel="Continue"
      onConfirm={() => question.answer(true)}
      onCancel={() => question.answer(false)}
    />
  );
}

function Canvas({ connectionId }: SchemaVisualizerProps) {
  useDiagramLoad(connectionId);
  const nodes = diagramStore((state) => state.nodes);
  const edges = diagramStore((state) => state.edges);
  const selectedEdgeId = diagramStore((state) => state.selectedEdgeId);
  const drawingAll = diagramStore((state) => state.drawingAll);
  const selectedCardinality = edges.find((edge) => edge.id === selectedEdgeId)?.data.cardinality ?? null;
  const flow = useReactFlow();
  const canvas = useRef<HTMLDivElement>(null);
  const [exporting, setExporting] = useState(false);
  const [exportError, setExportError] = useState<string | null>(null);
  const colorScheme = useColorScheme();

  // The diagram fits itself to the view each time a new one is shown.
  useEffect(() => {
    if (nodes.length > 0) requestAnimationFrame(() => void flow.fitView(FIT_ALL));
    // Only a new set of edges means a new diagram; dragging keeps the view.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [edges]);

  const onExport = useCallback(
    async (format: ImageFormat, scope: ExportScope, background: ExportBackground) => {
      setExporting(true);
      setExportError(null);
      // The image of the entire schema needs every box drawn in full, not only those in view.
      if (scope === "schema") {
        diagramStore.getState().setDrawingAll(true);
        await nextFrames(2);
      }
      const failure = await exportDiagram({ flow, canvas: canvas.current, format, scope, background, colorScheme });
      diagramStore.getState().setDrawingAll(false);
      if (failure !== null) setExportError(failure);
      setExporting(false);
    },
    [flow, colorScheme],
  );

  return (
    <section className="viewer-main diagram" aria-label="Schema Visualizer">
      <VisualizerToolbar
        connectionId={connectionId}
        exporting={exporting}
        exportError={exportError}
        onExport={onExport}
      />
      <div className="diagram-canvas" ref={canvas}>
        <ReactFlow
          nodes={nodes}
          edges={edges.map((edge) => (edge.id === selectedEdgeId ? { ...edge, zIndex: 1 } : edge))}
          nodeTypes={NODE_TYPES}
          edgeTypes={EDGE_TYPES}
          onNodesChange={diagramStore.getState().applyNodeChanges}
          onEdgeClick={(_event, edge) => diagramStore.getState().toggleEdge(edge.id)}
          onPaneClick={() => diagramStore.getState().clearSelection()}
          nodesConnectable={false}
          edgesFocusable
          minZoom={0.1}
          maxZoom={2}
          onlyRenderVisibleElements={!drawingAll}
          fitView
          fitViewOptions={FIT_ALL}
          colorMode={colorScheme}
          attributionPosition="top-left"
        >
          <Background variant={BackgroundVariant.Dots} gap={20} />
          <MiniMap position="bottom-right" pannable zoomable />
          <Controls position="bottom-left" showInteractive={false} />
        </ReactFlow>
        <Legend selectedCardinality={selectedCardinality} />
        <Overlays />
      </div>
      <LargeSchemaQuestion />
    </section>
  );
}

/** The current schema as a diagram of its tables and foreign keys. */
export default function SchemaVisualizer(props: SchemaVisualizerProps) {
  return (
    <ReactFlowProvider>
      <Canvas {...props} />
    </ReactFlowProvider>
  );
}
