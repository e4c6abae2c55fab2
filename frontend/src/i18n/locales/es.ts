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
    terminal: {
      needsDesktop: 'Un terminal necesita la aplicación de escritorio.',
      exited: '[proceso terminado]',
      rename: 'Nombre del terminal',
      renameHint: 'Doble clic para cambiar el nombre',
      menu: {
        label: 'Menú del terminal',
        copy: 'Copiar',
        paste: 'Pegar',
        selectAll: 'Seleccionar todo',
        clear: 'Borrar',
        reveal: 'Mostrar la carpeta de trabajo',
        resume: 'Reanudar la última sesión de {{agent}}',
        find: 'Buscar…',
        rename: 'Cambiar el nombre del terminal…',
        splitRight: 'Dividir a la derecha',
        splitDown: 'Dividir abajo',
        terminal: 'Terminal',
        session: 'Sesión',
        close: 'Cerrar este panel',
      },
      find: {
        field: 'Buscar',
        noResults: 'sin resultados',
        matchCase: 'Distinguir mayúsculas',
        regex: 'Expresión regular',
        previous: 'Coincidencia anterior',
        next: 'Coincidencia siguiente',
        close: 'Cerrar la búsqueda',
      },
      close: {
        title: '¿Cerrar este terminal?',
        body: 'El shell y todo lo que siga ejecutándose en él se detendrá. El historial no se conserva.',
        confirm: 'Cerrar terminal',
        cancel: 'Cancelar',
      },
      link: {
        openLink: 'Abrir enlace',
        copyLink: 'Copiar enlace',
        openFile: 'Abrir archivo',
        openWithSystem: 'Abrir con la aplicación predeterminada',
        copyPath: 'Copiar ruta',
        copied: 'Copiado',
      },
    },
    notebook: {
      back: 'Volver a los cuadernos',
      saved: 'Guardado',
      unsaved: 'Sin guardar',
      openJupyter: 'Abrir en JupyterLab',
      reload: 'Recargar (recoger los cambios del agente)',
      close: 'Cerrar el inspector',
      loading: 'Abriendo el cuaderno…',
      countHint: 'Contador de ejecución — [*] mientras se ejecuta, [n] cuando ya se ha ejecutado',
      stop: 'Detener',
      stopHint: 'Detener — reinicia el kernel de este cuaderno (se pierden las variables)',
      run: 'Ejecutar',
      ask: 'Preguntar al agente sobre esta celda',
      insertAbove: 'Insertar una celda encima',
      insertBelow: 'Insertar una celda debajo',
      delete: 'Eliminar esta celda',
      cellLabel: 'Celda {{n}}',
      figure: 'Figura de la celda {{index}}',
      add: 'Añadir celda',
      interpreterSuffix: ' — cámbialo en Ajustes → Kernel de Python local',
      noPython: 'sin Python',
      noPythonFound: 'no se encontró Python',
      askHead: 'Sobre la celda [{{n}}] de `{{file}}`:',
      askPrinted: 'Imprimió:',
      askAdded: 'Celda añadida al compositor',
      saveFailed: 'No se pudo guardar: {{error}}',
      readFailed: 'no se pudo leer el cuaderno',
      interrupted: 'Interrumpido — se reinició el kernel; las variables se perdieron.',
      needsDesktop: 'El kernel local necesita la aplicación de escritorio.',
      kernelError: 'error del kernel: {{error}}',
      jupyterOpening: 'Abriendo JupyterLab en tu navegador…',
      jupyterSetup: 'Configura Jupyter primero — Ajustes → Servidores MCP → Jupyter.',
      jupyterFailed: 'No se pudo abrir JupyterLab: {{error}}',
    },
    acp: {
      status: {
        ready: 'Conectado',
        connecting: 'Conectando…',
        offline: 'Sin conexión',
        error: 'Error',
      },
      empty: 'Envía un mensaje para empezar.',
      placeholder: 'Mensaje para el agente',
      send: 'Enviar',
      permission: {
        title: 'Solicitud de permiso',
        asks: 'El agente pide: {{action}}',
        once: 'Permitir una vez',
        always: 'Permitir siempre',
        reject: 'Rechazar',
        answered: 'Respondida',
      },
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
