import type { Catalogue } from '../catalogue';

export const es: Catalogue = {
  common: {
    actions: {
      save: 'Guardar',
      cancel: 'Cancelar',
      remove: 'Quitar',
    },
  },
  nav: {
    projects: {
      title: 'Proyectos',
    },
    history: {
      title: 'Historial',
    },
  },
  settings: {
    toast: {
      configRebuilt:
        'No se pudo leer el archivo de configuración del entorno del agente, así que se movió a {{path}} y se volvió a crear. Puede que haya que volver a añadir los proveedores y los servidores MCP.',
    },
    appearance: {
      theme: 'Tema',
      light: 'Claro',
      dark: 'Oscuro',
      system: 'Sistema',
    },
    page: {
      title: 'Configuración',
    },
  },
  runs: {
    title: 'Ejecuciones',
  },
  session: {
    statusLine: {
      interrupted: 'Interrumpido',
      done: 'Listo',
      unfinished: 'Interrumpido: este turno no terminó. Envía un mensaje nuevo para continuar.',
      contextCleared: 'Contexto del chat borrado. Los archivos siguen en la misma carpeta.',
      sendFailed: 'Error al enviar: {{message}}',
      loadFailed: 'No se pudieron cargar los mensajes: {{message}}',
    },
    group: {
      defaultName: 'Pantalla {{n}}',
      defaultProject: 'Predeterminado',
      newScreen: 'Nueva pantalla',
      close: 'Cerrar pantalla',
      tabs: 'Pantallas',
      emptyTitle: 'Esta pantalla está vacía',
      emptyHint:
        'Inicia aquí una conversación nueva o arrastra una conversación o un panel a esta pantalla.',
    },
    splitInto: {
      right: 'Dividir a la derecha',
      down: 'Dividir abajo',
    },
    live: {
      title: 'Espacio de trabajo',
      pane: {
        newConversation: 'Nueva conversación',
        conversation: 'Conversación',
        terminal: 'Terminal',
        files: 'Archivos',
        close: 'Cerrar panel',
        zoom: 'Ocupar la pantalla',
        unzoom: 'Restaurar la disposición',
        draftHint: 'Arrastra la barra de título para mover este panel a otro borde o pantalla.',
      },
    },
    modelNotice: {
      replaced: 'El modelo predeterminado {{old}} ya no está disponible; se cambió a {{model}}',
    },
    compaction: {
      whileRunning: 'Espera a que termine el turno actual antes de comprimir.',
      failed: 'No se pudo comprimir el contexto.',
      done: 'Contexto comprimido. La próxima respuesta usará la conversación compactada.',
    },
    attachments: {
      imagesUnsent: 'No se pudo leer {{names}}: el mensaje se envió sin la imagen.',
    },
  },
  inspector: {
    viewer: {
      invalid: 'Enlace de visor no válido.',
      close: 'Cerrar visor',
    },
  },
  errors: {},
  pages: {
    notebooks: {
      title: 'Cuadernos',
    },
    files: {
      title: 'Archivos',
    },
    skills: {
      title: 'Habilidades',
    },
    notFound: {
      title: '404 — No encontrado',
      hint: 'Esta página no existe.',
      backLink: 'Volver al espacio de trabajo',
    },
    agents: {
      title: 'Agentes',
    },
  },
};
